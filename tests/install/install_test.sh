#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a stranger
# would: a C program through pkg-config, a C++ program through
# find_package(qbcall), the shared library's exported symbols against the
# registry, and the shared library run as a program (consumers.sh).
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
# Debian's symbols file names exactly these (a new function goes there too,
# with the version that brings it, or the package's symbols check fails).
sed -n 's/^ \([A-Za-z0-9_]*\)@QBCALL_[0-9]* .*/\1/p' "$source/debian/libqbcall0.symbols" | grep -vx 'QBCALL_[0-9]*' |
  sort > "$work/symbols"
sort -u "$work/exported" | diff - "$work/symbols" || fail "debian/libqbcall0.symbols differs from the exports"

# Run as a program, the library says what it is and fails.
set +e
message="$("$so")"
status=$?
set -e
[ "$message" = "QuickBASIC User Libraries are not MSDOS executable." ] || fail "message: $message"
[ "$status" -eq 1 ] || fail "status $status"

# The C and C++ consumers, against the shared and the static library.
"$source/tests/install/consumers.sh" "$prefix" "$libdir" "$source" "$work/consumers" >/dev/null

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
