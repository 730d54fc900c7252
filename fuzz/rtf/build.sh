#!/usr/bin/env bash
# Builds the notes reader fuzz target (build/fuzz/fuzz/fuzz_notes, see ../build-common.sh)
# and, with "run [seconds]", runs it (default 300 s) on a scratch corpus seeded from
# fuzz/rtf/seeds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../build-common.sh
source "$here/../build-common.sh"
build_fuzz_target fuzz_notes

if [ "${1:-}" = "run" ]; then
  seconds="${2:-300}"
  corpus="$build/corpus-notes"
  mkdir -p "$corpus"
  cp -n "$here"/seeds/* "$corpus"/ 2>/dev/null || true
  cd "$build"
  LSAN_OPTIONS="suppressions=$here/lsan.supp" QT_QPA_PLATFORM=offscreen \
    ./fuzz/fuzz_notes -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/rtf.dict" -print_final_stats=1 "$corpus"
fi
