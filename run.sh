#!/usr/bin/env bash
# Sets everything up, builds a release build and starts the program: ./run.sh
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMB_BUILD_TESTS=OFF -DMB_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"
if [ -x tools/demo.sh ] && [ "${1:-}" = "--demo" ]; then
  shift
  exec tools/demo.sh build/release "$@"
fi
exec build/release/bin/mossbarrow "$@"
