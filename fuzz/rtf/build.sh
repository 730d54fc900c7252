#!/bin/sh
# Builds the notes reader fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Not part of the normal build. Usage:
#   fuzz/rtf/build.sh [output-dir]        (default: build-fuzz/ in the source tree)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-fuzz}
cxx=${CXX:-clang++-14}
moc=${MOC:-/usr/lib/qt6/libexec/moc}

mkdir -p "$out"
"$moc" "$root/src/platform/ui/richtextviewer.h" -o "$out/moc_richtextviewer.cpp"

flags="-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
# shellcheck disable=SC2046
"$cxx" $flags -I"$root/src" $(pkg-config --cflags Qt6Widgets) \
    "$here/fuzz_notes.cpp" \
    "$root/src/platform/ui/rtfreader.cpp" \
    "$root/src/platform/ui/richtextviewer.cpp" \
    "$out/moc_richtextviewer.cpp" \
    "$root/src/platform/wrireader.cpp" \
    "$root/src/core/textcodec.cpp" \
    $(pkg-config --libs Qt6Widgets) \
    -o "$out/fuzz_notes"
echo "built $out/fuzz_notes"
