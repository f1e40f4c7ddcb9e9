#!/usr/bin/env bash
# Builds and runs the C and C++ consumers against an installed qbcall: the C
# program through pkg-config against the shared library, the C++ program
# through find_package(qbcall), once with qbcall::qbcall (shared) and once
# with qbcall::qbcall_static; each must print what tests/install/expected_*.txt say.
#
#   consumers.sh PREFIX LIBDIR SOURCE_DIR WORK_DIR
# PREFIX is searched by find_package, LIBDIR holds libqbcall.so and pkgconfig/.
set -euo pipefail
prefix="$1"
libdir="$2"
source="$3"
work="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }
here="$source/tests/install"

mkdir -p "$work/drive"
echo hello > "$work/drive/NOTES.TXT"
# shellcheck disable=SC2046 # pkg-config's words are meant to be split
cc -std=c11 -Wall -Werror -o "$work/consumer_c" "$here/consumer.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs qbcall)
LD_LIBRARY_PATH="$libdir" "$work/consumer_c" "$work/drive" > "$work/c.out"
diff "$here/expected_c.txt" "$work/c.out" || fail "the C consumer printed otherwise"

cmake -S "$here" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cpp" >/dev/null
for consumer in consumer consumer_static; do
  LD_LIBRARY_PATH="$libdir" "$work/cpp/$consumer" > "$work/$consumer.out"
  diff "$here/expected_cpp.txt" "$work/$consumer.out" || fail "$consumer printed otherwise"
done
# The static one carries the library: it needs no libqbcall.so.
if readelf -d "$work/cpp/consumer_static" | grep -q 'NEEDED.*libqbcall'; then
  fail "consumer_static needs libqbcall.so"
fi
readelf -d "$work/cpp/consumer" | grep -q 'NEEDED.*libqbcall\.so\.0' || fail "consumer does not use libqbcall.so.0"
echo "consumers passed"
