#!/usr/bin/env python3
"""The far end of the serial test: two pseudo-terminal pairs whose terminal
sides the Wine prefix maps to COM2 and COM3; the other COM names point at a
folder, which no program can open as a port, while the test runs (without a
link, or with a dangling one, Wine maps COMn to the machine's
/dev/ttyS(n-1)), and the prefix's links are put back afterwards. Runs the test
application, answers it step by step through marker files, reads the line
settings back on the terminal side with stty, and compares the results.

usage: serial_peer.py WINE_ENV APP_EXE
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

DEADLINE = 20.0

EXPECTED_APP = """port count 2
System.SerialPortCount 2
System.SerialPort(1) [COM2]
port -1 nil
port 0 [COM2]
  speed 115200
port 1 [COM2]
  speed 115200
port 2 [COM3]
  speed 115200
port 3 nil
port 4 nil
port 5 nil
port 6 nil
port 7 nil
port 8 nil
port 9 nil
new handle -1
new baud 0
closed read all []
closed write 0
open 1
open again 1
open handle valid 1
written 11
peer sent 1
data events 1
lookahead [part1part2]
read 0 []
read 5 [part1]
read 99 [part2]
after reads []
idle cpu under a quarter 1
idle events 1
data while idle 3
data while idle text bye
port 2 opens 1
peer sent again 1
released in handler 1
older port got x
serial port object opens 1
closed handle -1
empty write 0
empty write opened 1
flood stopped short 1
flood within a minute 1
done"""

EXPECTED_PEER = """peer got hello peer
settings 9600 cstopb
settings after reset 57600 -cstopb"""


def wait_file(path):
    end = time.monotonic() + DEADLINE
    while not os.path.exists(path):
        if time.monotonic() > end:
            return False
        time.sleep(0.02)
    return True


def read_until(fd, text):
    got = b""
    end = time.monotonic() + DEADLINE
    while text not in got and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            got += os.read(fd, 4096)
    return got


def settings(path):
    words = subprocess.run(["stty", "-a", "-F", path], capture_output=True, text=True).stdout.replace(";", " ").split()
    speed = words[words.index("speed") + 1] if "speed" in words else "?"
    # A pseudo-terminal keeps the speed and the stop bits it is given; the
    # kernel forces 8 data bits without parity on it, so those two settings
    # are checked by the native tests of the setting codes only.
    return " ".join([speed] + [w for w in words if w in ("cstopb", "-cstopb")])


def main():
    wine_env, app = sys.argv[1], sys.argv[2]
    prefix = os.path.join(os.environ["VX_WINE_STATE"], "prefix")
    devices = os.path.join(prefix, "dosdevices")
    work = tempfile.mkdtemp()
    master_a, slave_a = pty.openpty()
    master_c, slave_c = pty.openpty()
    path_a, path_c = os.ttyname(slave_a), os.ttyname(slave_c)
    # Raw terminal sides: bytes pass unchanged.
    subprocess.run(["stty", "raw", "-echo", "-F", path_a], check=True)
    subprocess.run(["stty", "raw", "-echo", "-F", path_c], check=True)
    os.close(slave_a)
    os.close(slave_c)
    saved = {}
    for name in os.listdir(devices):
        if name.startswith("com") and os.path.islink(os.path.join(devices, name)):
            saved[name] = os.readlink(os.path.join(devices, name))
            os.remove(os.path.join(devices, name))
    os.symlink(path_a, os.path.join(devices, "com2"))
    os.symlink(path_c, os.path.join(devices, "com3"))
    no_port = os.path.join(work, "no-port")
    os.mkdir(no_port)
    for n in (1, 4, 5, 6, 7, 8, 9):
        os.symlink(no_port, os.path.join(devices, "com%d" % n))
    peer = []
    try:
        proc = subprocess.Popen(["timeout", "200", wine_env, "run", app], cwd=work)
        if wait_file(os.path.join(work, "opened")):
            got = read_until(master_a, b"hello peer\n")
            peer.append("peer got " + got.decode(errors="replace").strip())
            peer.append("settings " + settings(path_a))
            os.write(master_a, b"part1")
            time.sleep(0.05)
            os.write(master_a, b"part2")
            open(os.path.join(work, "sent"), "w").close()
        if wait_file(os.path.join(work, "reset")):
            peer.append("settings after reset " + settings(path_a))
            os.write(master_a, b"bye")
        if wait_file(os.path.join(work, "walk")):
            os.write(master_a, b"x")
            os.write(master_c, b"y")
            time.sleep(0.05)
            open(os.path.join(work, "sent2"), "w").close()
        # From "flood" on nobody reads the terminal: the application's writes
        # must give up by themselves.
        rc = proc.wait(timeout=230)
    finally:
        for name in ["com%d" % n for n in range(1, 10)]:
            try:
                os.remove(os.path.join(devices, name))
            except FileNotFoundError:
                pass
        for name, target in saved.items():
            os.symlink(target, os.path.join(devices, name))
    try:
        with open(os.path.join(work, "result.txt"), "rb") as f:
            got_app = f.read().decode(errors="replace").replace("\r", "").strip()
    except FileNotFoundError:
        got_app = ""
    got_peer = "\n".join(peer)
    ok = rc == 0 and got_app == EXPECTED_APP and got_peer == EXPECTED_PEER
    if not ok:
        print("FAIL: exit code", rc)
        for label, want, got in (("application", EXPECTED_APP, got_app), ("peer", EXPECTED_PEER, got_peer)):
            if want != got:
                print("--- expected", label)
                print(want)
                print("--- got", label)
                print(got)
        return 1
    print("PASS: serial ports through pseudo-terminals")
    return 0


if __name__ == "__main__":
    sys.exit(main())
