#!/usr/bin/env bash
# Builds the analysis fuzz target (build/fuzz/fuzz/fuzz_analysis, see ../build-common.sh)
# and, with "run [seconds]", runs it (default 300 s) on a scratch corpus seeded from
# fuzz/analysis/seeds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../build-common.sh
source "$here/../build-common.sh"
build_fuzz_target fuzz_analysis

if [ "${1:-}" = "run" ]; then
  seconds="${2:-300}"
  corpus="$build/corpus-analysis"
  mkdir -p "$corpus"
  cp -n "$here"/seeds/* "$corpus"/ 2>/dev/null || true
  cd "$build"
  ./fuzz/fuzz_analysis -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/analysis.dict" -print_final_stats=1 "$corpus"
fi
