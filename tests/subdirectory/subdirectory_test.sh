#!/usr/bin/env bash
# qbcall added to another project with add_subdirectory: the consumers build
# against qbcall::qbcall and qbcall::qbcall_static and print what they print
# against the installed library; qbcall brings no command, tests or
# benchmarks, installs nothing into the project's install and leaves its
# CPack settings alone.
#
#   subdirectory_test.sh SOURCE_DIR [JOBS]
set -euo pipefail
source="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source/tests/subdirectory" -B "$work/build" -DQBCALL_SOURCE_DIR="$source" \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/build" -j "$jobs" >"$work/build.log" || { tail -30 "$work/build.log"; fail "build"; }

# Only the libraries were built: no command, no tests, no benchmarks.
for target in qbcall qbcall_cli qbcall_tests qbcall_bench pictures; do
  ! cmake --build "$work/build" --target help | grep -qx "\.\.\. $target" || fail "the parent got target $target"
done
[ ! -e "$work/build/qbcall/qbcall" ] || fail "the command was built"
[ ! -e "$work/build/qbcall/CTestTestfile.cmake" ] || fail "qbcall's tests were registered"

mkdir -p "$work/drive"
echo hello > "$work/drive/NOTES.TXT"
"$work/build/consumer_c" "$work/drive" > "$work/c.out"
diff "$source/tests/install/expected_c.txt" "$work/c.out" || fail "the C consumer printed otherwise"
for consumer in consumer consumer_static; do
  "$work/build/$consumer" > "$work/$consumer.out"
  diff "$source/tests/install/expected_cpp.txt" "$work/$consumer.out" || fail "$consumer printed otherwise"
done

# The parent's install holds the parent's files alone, and its CPack
# package is the parent's.
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
[ "$(cd "$work/prefix" && find . -type f | sort)" = "./bin/consumer" ] ||
  fail "the install holds more than the parent's file: $(cd "$work/prefix" && find . -type f)"
grep -q 'CPACK_PACKAGE_NAME "qbcall_subdirectory_consumer"' "$work/build/CPackConfig.cmake" ||
  fail "qbcall changed the parent's CPack name"
echo "subdirectory test passed"
