#!/usr/bin/env bash
# The Wine environment of a test run.
#   wine-env.sh start        create the prefix if needed, start Xvfb when there
#                            is no display, keep one wineserver up
#   wine-env.sh stop         end the wineserver and our Xvfb
#   wine-env.sh run CMD...   run a Windows program (or a script) in it
# State (prefix, display, pids) lives in $VX_WINE_STATE.
set -euo pipefail

state=${VX_WINE_STATE:?VX_WINE_STATE must name the state folder}
mkdir -p "$state"
export WINEPREFIX="$state/prefix"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts on a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

use_display() {
  if [ -z "${DISPLAY:-}" ] && [ -f "$state/display" ]; then
    export DISPLAY=$(cat "$state/display")
  fi
}

free_display() {
  local n
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo ":$n"
      return 0
    fi
  done
  return 1
}

start_xvfb() {
  local d pid
  d=$(free_display) || { echo "no free X display" >&2; exit 1; }
  Xvfb "$d" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${d#:}" ] && break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "Xvfb failed to start on $d" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  echo "$pid" >"$state/xvfb.pid"
  echo "$d" >"$state/display"
}

stop_all() {
  wineserver -k 2>/dev/null || true
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
}

case "${1:-}" in
  start)
    # What an interrupted earlier run left running would refuse our server.
    stop_all
    rm -f "$state/display"
    if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
    use_display
    # Servers started here must not hold the caller's output open, or ctest
    # waits for them.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >"$state/wineboot.log" 2>&1 || { cat "$state/wineboot.log" >&2; exit 1; }
      # Let wineboot's own server finish: a running server refuses -p.
      wineserver -w
    fi
    # The system draws the caption buttons of windows with Marlett glyphs;
    # this Wine build does not find its own copy of the font (fonts-wine)
    # unless it stands in the prefix's font folder.
    marlett=/usr/share/wine/fonts/marlett.ttf
    if [ -f "$marlett" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
      cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
    fi
    # One persistent server for the whole run makes every Wine start fast.
    wineserver -p </dev/null >>"$state/wineserver.log" 2>&1 || { cat "$state/wineserver.log" >&2; exit 1; }
    # The first program of a session starts Wine's background services; start
    # them here, detached from our output, so that no test's output pipe is
    # held open by them.
    wine cmd /c exit </dev/null >>"$state/wineserver.log" 2>&1
    # Xvfb has no window manager, and Wine's X11 driver waits up to 2 s for
    # one to withdraw each top-level window that closes (every dialog).
    # Unmanaged windows are placed and withdrawn by Wine alone.
    if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$state/wineserver.log" 2>&1
    fi
    echo "wine environment ready (prefix $WINEPREFIX, display ${DISPLAY:-none})"
    ;;
  stop)
    stop_all
    ;;
  run)
    shift
    use_display
    case "$1" in
      *.exe | *.EXE) exec wine "$@" ;;
      *) exec "$@" ;;
    esac
    ;;
  *)
    echo "usage: $0 start|stop|run CMD..." >&2
    exit 2
    ;;
esac
