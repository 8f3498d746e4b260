#!/usr/bin/env python3
"""DIL2.dll and newtonlink over a serial line under Wine: the prefix maps
COM4 to one pseudo-terminal, newtonsim opens another, and this script relays
the bytes between their far sides. The desktop program (the DIL2.dll client,
then the newton test image) listens on COM4 until the simulator's connection
request arrives, then runs a session. The prefix's COM4 link is put back
afterwards.

usage: dil2_serial_test.py WINE_ENV CLIENT_EXE NEWTONSIM NEWTON_IMAGE
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import threading

EXPECTED = """startup=0 0 0
has_tcp=1 has_serial=1 has_adsp=0 has_sim=1
create=0
listen=0
state=4
accept=0
session=0
name=0 Serial Device
info=0 480 320
status=0
add=-98606 0 device=-48123
add_again=0 42
dispose=0
disconnect=0
endpoint_dispose=0 twice=-98901
shutdown=0 0 0"""

EXPECTED_IMAGE = """serial_opens=1
serial_type=2
serial_name=Serial MNP
serial_request=1
serial_device=Serial Device
serial_info_width=320"""


def relay(a, b, stop):
    while not stop.is_set():
        ready, _, _ = select.select([a, b], [], [], 0.1)
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                continue
            if data:
                os.write(b if fd == a else a, data)


def session(wine_env, sim, command, env):
    """Runs one desktop program against a fresh simulator on COM4: its output, the simulator's exit and state."""
    devices = os.path.join(os.environ["VX_WINE_STATE"], "prefix", "dosdevices")
    link = os.path.join(devices, "com4")
    work = tempfile.mkdtemp()
    master_a, slave_a = pty.openpty()
    master_b, slave_b = pty.openpty()
    path_a, path_b = os.ttyname(slave_a), os.ttyname(slave_b)
    for path in (path_a, path_b):
        subprocess.run(["stty", "raw", "-echo", "-F", path], check=True)
    saved = os.readlink(link) if os.path.islink(link) else None
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(path_a, link)
    stop = threading.Event()
    mover = threading.Thread(target=relay, args=(master_a, master_b, stop), daemon=True)
    mover.start()
    state = os.path.join(work, "state.txt")
    try:
        simulator = subprocess.Popen([sim, "--serial", path_b, "--options", "name=Serial Device;fail=cgfn:-48123",
                                      "--state", state, "--wait", "30"])
        got = subprocess.run(["timeout", "120", wine_env, "run"] + command, cwd=work, capture_output=True,
                             text=True, env=dict(os.environ, **env)).stdout.replace("\r", "").strip()
        sim_rc = simulator.wait(timeout=60)
    finally:
        stop.set()
        mover.join(timeout=5)
        for fd in (master_a, slave_a, master_b, slave_b):
            os.close(fd)
        os.remove(link)
        if saved is not None:
            os.symlink(saved, link)
    try:
        with open(state) as f:
            device = f.read()
    except FileNotFoundError:
        device = ""
    result = os.path.join(work, "result.txt")
    if os.path.exists(result):
        with open(result) as f:
            got = "\n".join(line for line in f.read().replace("\r", "").split("\n") if line.startswith("serial_"))
    return got, sim_rc, device


def main():
    wine_env, client, sim, image = sys.argv[1:5]
    failed = 0
    got, sim_rc, device = session(wine_env, sim, [client, "serial", "4"], {})
    if got == EXPECTED and sim_rc == 0 and "status=Hello from Wine" in device:
        print("PASS: DIL2.dll: a session over a serial line")
    else:
        failed += 1
        print("FAIL: DIL2.dll: a session over a serial line (simulator exit %d)" % sim_rc)
        print("--- expected\n" + EXPECTED + "\n--- got\n" + got + "\n--- device\n" + device)
    got, sim_rc, device = session(wine_env, sim, [image], {"NEWTON_TEST_COM": "4"})
    if got == EXPECTED_IMAGE and sim_rc == 0:
        print("PASS: newtonlink: a session over a serial line")
    else:
        failed += 1
        print("FAIL: newtonlink: a session over a serial line (simulator exit %d)" % sim_rc)
        print("--- expected\n" + EXPECTED_IMAGE + "\n--- got\n" + got + "\n--- device\n" + device)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
