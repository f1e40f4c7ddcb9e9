#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a stranger
# would: a C program through pkg-config, a C++ program through
# find_package(qbcall), the shared library's exported symbols against the
# registry, and the shared library run as a program.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$prefix/lib"
[ -d "$libdir/pkgconfig" ] || libdir="$(dirname "$(find "$prefix" -name qbcall.pc | head -1)")/.."
for f in bin/qbcall include/qbcall/qbcall.h include/qbcall/qbcall.hpp include/qbcall/routines.h \
         share/qbcall/qblib.bi share/man/man1/qbcall.1 share/doc/qbcall/README.md share/doc/qbcall/CHANGELOG.md \
         share/doc/qbcall/LICENSE share/doc/qbcall/examples/README.md share/doc/qbcall/examples/dir.bas; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# Every document, with the pictures the README shows.
for f in "$source"/docs/*.md "$source"/docs/images/*.png; do
  [ -e "$prefix/share/doc/qbcall/docs/${f#"$source"/docs/}" ] || fail "not installed: ${f#"$source"/}"
done
[ ! -e "$prefix/include/machine" ] || fail "internal headers installed"
so="$(find "$libdir" -name 'libqbcall.so.*.*' | head -1)"
[ -n "$so" ] || fail "no libqbcall.so.N.N installed"
[ -e "$libdir/libqbcall.a" ] || fail "no libqbcall.a installed"
readelf -d "$so" | grep -q 'SONAME.*libqbcall\.so\.[0-9]' || fail "no SONAME"

# The dynamic symbols are the 128 routines and the qbcall_ functions, nothing else.
nm -D --defined-only "$so" | awk '$2 == "T" { print $3 }' | sed 's/@.*//' | sort > "$work/exported"
"$prefix/bin/qbcall" routines | awk 'NR > 1 && $1 ~ /^[A-Z][A-Z0-9]*$/ && NF >= 4 { print $1 }' | sort > "$work/routines"
grep -v '^qbcall_' "$work/exported" > "$work/exported_routines"
diff "$work/routines" "$work/exported_routines" || fail "exported routines differ from the registry"
[ "$(wc -l < "$work/routines")" -eq 128 ] || fail "registry does not list 128 routines"
others="$(nm -D --defined-only "$so" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | grep -v '^qbcall_' | grep -vxFf "$work/routines" || true)"
[ -z "$others" ] || fail "exported besides the public interface: $others"

# Run as a program, the library says what it is and fails.
set +e
message="$("$so")"
status=$?
set -e
[ "$message" = "QuickBASIC User Libraries are not MSDOS executable." ] || fail "message: $message"
[ "$status" -eq 1 ] || fail "status $status"

# The C consumer, through pkg-config, against the shared library.
mkdir -p "$work/drive"
echo hello > "$work/drive/NOTES.TXT"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c11 -Wall -Werror -o "$work/consumer_c" "$source/tests/install/consumer.c" $(pkg-config --cflags --libs qbcall)
LD_LIBRARY_PATH="$libdir" "$work/consumer_c" "$work/drive" > "$work/c.out"
expected_c='screen: Hello from C (H)
file: NOTES.TXT
crc: BEEF
bad name: 2, bad count: 3, null: 1'
[ "$(cat "$work/c.out")" = "$expected_c" ] || fail "C consumer printed: $(cat "$work/c.out")"

# The C++ consumer, through find_package.
cmake -S "$source/tests/install" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cpp" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cpp/consumer" > "$work/cpp.out"
expected_cpp='screen: Hello from C++
crc: BEEF
error 3: not the routine'"'"'s number of arguments: CRC takes 3 arguments, not 2
error 3: not the routine'"'"'s number of arguments: GETCRT takes 1 argument, not 2'
[ "$(cat "$work/cpp.out")" = "$expected_cpp" ] || fail "C++ consumer printed: $(cat "$work/cpp.out")"
# The installed command includes its own qblib.bi and qb.bi from any folder
# (here one outside the source and build trees), and --include folders.
mkdir -p "$work/prog" "$work/inc"
printf "CONST who\$ = \"include folder\"\n" > "$work/inc/WHO.BI"
printf "'\$INCLUDE: 'QBLIB.BI'\r\n'\$INCLUDE: 'qb.bi'\r\n'\$INCLUDE: 'who.bi'\r\nDIM r AS RegType\r\na\$ = who\$: CALL UPCASE(a\$): PRINT a\$\r\n" > "$work/prog/prog.bas"
ran="$(cd "$work/prog" && "$prefix/bin/qbcall" run --text --include "$work/inc" prog.bas 2>&1 | head -1)"
[ "$ran" = "INCLUDE FOLDER" ] || fail "installed qbcall with includes printed: $ran"
missing="$(cd "$work/prog" && printf "'\$INCLUDE: 'none.bi'\n" | "$prefix/bin/qbcall" run --text - 2>&1 | head -1 || true)"
[ "$missing" = "<stdin>:1:1: File not found: none.bi (looked in C:\\)" ] || fail "missing include: $missing"
echo "install test passed"
