#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the CMake
# option MB_SANITIZE) into build/sanitize and runs every test there:
#   tools/sanitize.sh [ctest arguments, e.g. -R zip]
# Passes only when every test passes and no sanitizer reported anything, also from the
# programs the tests start (reports land in build/sanitize/sanitizer-reports).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps.sh
build="$PWD/build/sanitize"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMB_SANITIZE=ON -DMB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize.supp:print_suppressions=0"

rc=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@") || rc=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:"
  for f in "$reports"/*; do
    echo "== $f"
    cat "$f"
  done
  rc=1
fi
if [ "$rc" -eq 0 ]; then
  echo "sanitize: every test passed, no sanitizer report"
fi
exit "$rc"
