#!/usr/bin/env bash
# Runs a test program on a real X server with a window manager: xvfb-run with openbox,
# Qt on its xcb platform; the program moves the pointer with xdotool. Skips (exit 77,
# with the reason) where one of them is missing.
# Usage: run_under_x11.sh <program> [arguments...]
set -euo pipefail
for tool in xvfb-run Xvfb xauth openbox xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/setup-deps.sh installs it); this test needs a real X server"
    exit 77
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WORK="$work"
# Nothing of the user's desktop settings: the window manager's own defaults.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  openbox --sm-disable --startup "touch $WORK/wm-ready" >"$WORK/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do [ -e "$WORK/wm-ready" ] && break; sleep 0.1; done
  if [ ! -e "$WORK/wm-ready" ]; then echo "openbox did not start:"; cat "$WORK/openbox.log"; exit 1; fi
  rc=0
  QT_QPA_PLATFORM=xcb "$@" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$rc"' run_under_x11 "$@"
