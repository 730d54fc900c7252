# Sourced by fuzz/<target>/build.sh: configures the whole project with clang, coverage
# instrumentation and the address and undefined-behaviour sanitizers everywhere, into
# $FUZZ_BUILD (default build/fuzz), and builds one fuzz target there.
# Needs clang-14 and libclang-rt-14-dev (Debian) besides the project's packages.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build/fuzz}"

build_fuzz_target() { # name
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER="${CC_FUZZ:-clang-14}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-14}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMB_BUILD_TESTS=OFF -DMB_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$build" --target "$1"
  echo "built $build/fuzz/$1"
}
