#!/usr/bin/env bash
# Builds the analysis fuzz target with clang-14 into build-fuzz-analysis/ at the top of
# the source tree and, with "run [seconds]", runs it (default 300 s) on a scratch corpus
# seeded from fuzz/analysis/seeds. Needs the Debian packages clang-14 and
# libclang-rt-14-dev besides the project's own.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build-fuzz-analysis"

cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-14}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

if [ "${1:-}" = "run" ]; then
  seconds="${2:-300}"
  corpus="$build/corpus"
  mkdir -p "$corpus"
  cp -n "$here"/seeds/* "$corpus"/ 2>/dev/null || true
  cd "$build"
  ./fuzz_analysis -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/analysis.dict" -print_final_stats=1 "$corpus"
fi
