#!/usr/bin/env bash
# Tries Mossbarrow without the games: builds a throw-away sandbox (program folder with
# its settings, a Thief 1 and a Thief 2 folder with a stand-in game program, a dozen
# generated missions) and starts the program in it.
#
#   tools/demo.sh <build-dir> [--no-start] [sandbox-dir] [generator options]
#
# --no-start      only build the sandbox and print its path
# sandbox-dir     where to build it (empty, new, or an earlier sandbox); default: a new
#                 temporary folder
# Other options (--last-selection NAME, --window-geometry L,T,W,H, --no-damaged) go to
# the generator, tools/demo/make_sandbox.py.
set -euo pipefail

usage() {
  echo "usage: $0 <build-dir> [--no-start] [sandbox-dir] [--last-selection NAME] [--window-geometry L,T,W,H] [--no-damaged]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

start=1
sandbox=""
generator_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-start) start=0 ;;
    --no-damaged) generator_args+=("$1") ;;
    --last-selection|--window-geometry)
      [ $# -ge 2 ] || usage
      generator_args+=("$1" "$2")
      shift ;;
    -h|--help) usage ;;
    -*) echo "$0: unknown option $1" >&2; usage ;;
    *) [ -z "$sandbox" ] || usage; sandbox=$1 ;;
  esac
  shift
done

[ -d "$build" ] || { echo "$0: no build folder $build (configure and build first)" >&2; exit 1; }

# What the sandbox copies from the build; built here when a plain build left it out.
if [ ! -x "$build/bin/mossbarrow" ] || [ ! -f "$build/bin/elamp.esp" ] || [ ! -x "$build/tools/mb_standin" ]; then
  cmake --build "$build" --target mossbarrow elamp mb_standin >&2
fi

if [ -n "$sandbox" ]; then
  generator_args+=(--sandbox "$sandbox")
fi
path=$(python3 "$here/demo/make_sandbox.py" --build-dir "$build" "${generator_args[@]}")

if [ "$start" -eq 0 ]; then
  echo "$path"
  exit 0
fi

echo "Demo sandbox: $path (see README.txt there; delete the folder when you are done)" >&2
echo "Only one copy of Mossbarrow runs at a time: close any other one first." >&2
exec "$path/program/mossbarrow"
