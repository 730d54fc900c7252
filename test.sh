#!/usr/bin/env bash
# Sets everything up and runs every test: ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
tools/setup-deps.sh
tools/format.sh --check
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test --parallel "$(nproc)"
cd build/test
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
