#!/usr/bin/env bash
# Retakes the README's screenshot: the real program started on a fresh demo sandbox in a
# virtual X server (Xvfb), the screen grabbed with the build's own mb_grabscreen.
#
#   tools/demo-screenshot.sh [build-dir] [out.png]
#
# Defaults: build/ and docs/screenshot-main.png. MB_SCREENSHOT_DELAY (seconds, default 6)
# is how long the program gets to build its list before the picture is taken.
# Needs Xvfb (tools/setup-deps.sh installs it). Everything else it makes lives in a
# temporary folder that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screenshot-main.png}
delay=${MB_SCREENSHOT_DELAY:-6}
width=1024
height=680

command -v Xvfb >/dev/null || { echo "$0: Xvfb is missing (tools/setup-deps.sh installs it)" >&2; exit 1; }
cmake --build "$build" --target mossbarrow elamp mb_standin mb_grabscreen >&2

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The damaged archive is left out: its message box would cover the window.
sandbox=$("$root/tools/demo.sh" "$build" --no-start "$work/sandbox" --no-damaged \
  --window-geometry "0,0,$width,$height" --last-selection BlackwaterVault)

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "$0: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A runtime folder of its own, so that a Mossbarrow already running elsewhere (which holds
# the single-instance lock) does not stop this one.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$sandbox/program/mossbarrow" >"$work/program.log" 2>&1 &
program_pid=$!
sleep "$delay"
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "$0: the program ended early:" >&2
  cat "$work/program.log" >&2
  exit 1
fi

mkdir -p "$(dirname "$out")"
"$build/tools/mb_grabscreen" "$out"
echo "wrote $out"
