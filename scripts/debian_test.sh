#!/usr/bin/env bash
# Debian's packages, as a stranger gets them: built with dpkg-buildpackage
# from a clean clone of the committed tree, checked by lintian (any error or
# warning fails), then installed and used: the command (a batch run and
# --png), the C and C++ consumers against the installed library, the
# dependencies that dpkg worked out, and stripped binaries with their
# -dbgsym packages.
#
#   scripts/debian_test.sh [--install]
#
# With --install (CI passes it) the packages are installed on this machine
# with apt-get and purged again at the end; without it they are unpacked
# into a scratch root and used from there, the machine left as it was.
# JOBS=N sets the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh debian
install=false
[ "${1:-}" = --install ] && install=true
source_dir="$PWD"
work="$(mktemp -d)"
packages=(qbcall libqbcall0 libqbcall-dev qbcall-dbgsym libqbcall0-dbgsym)
cleanup() {
  if $install; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

git clone -q --no-local "$source_dir" "$work/qbcall"
echo "Building the Debian packages from a clean clone"
(cd "$work/qbcall" &&
  DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) ||
  { tail -40 "$work/build.log"; fail "dpkg-buildpackage"; }
version="$(cd "$work/qbcall" && dpkg-parsechangelog -SVersion)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for p in "${packages[@]}"; do
  [ -f "$work/${p}_${version}_${arch}.deb" ] || fail "no package $p"
done

echo "lintian"
status=0
lintian --fail-on error,warning "$work/qbcall_${version}_${arch}.changes" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"

# What dpkg worked out: the command's shared libraries from their packages
# (zlib comes with libpng; the command calls none of it itself).
depends="$(dpkg-deb -f "$work/qbcall_${version}_${arch}.deb" Depends)"
for lib in libncursesw6 libtinfo6 libtermkey1 libpng16-16 libc6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "qbcall does not depend on $lib: $depends"
done
grep -q "libc6" <<<"$(dpkg-deb -f "$work/libqbcall0_${version}_${arch}.deb" Depends)" ||
  fail "libqbcall0 has no computed dependencies"

if $install; then
  echo "Installing the packages"
  debs=()
  for p in "${packages[@]}"; do debs+=("$work/${p}_${version}_${arch}.deb"); done
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
  root=""
else
  echo "Unpacking the packages into a scratch root"
  root="$work/root"
  for p in "${packages[@]}"; do dpkg-deb -x "$work/${p}_${version}_${arch}.deb" "$root"; done
fi
bin="$root/usr/bin/qbcall"
libdir="$root/usr/lib/$multiarch"
export LD_LIBRARY_PATH="$libdir"

# Multiarch paths, stripped binaries, their debug symbols apart.
[ -e "$libdir/libqbcall.so.0" ] && [ -e "$libdir/libqbcall.a" ] && [ -e "$libdir/pkgconfig/qbcall.pc" ] &&
  [ -e "$libdir/cmake/qbcall/qbcallConfig.cmake" ] || fail "not in the multiarch folder $libdir"
for f in "$bin" "$libdir/libqbcall.so.0"; do
  ! readelf -S "$f" | grep -q '\.debug_info' || fail "$f is not stripped"
  id="$(readelf -n "$f" | awk '/Build ID/ { print $3 }')"
  [ -e "$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "no debug symbols for $f"
done
for lib in libncursesw.so.6 libtermkey.so.1 libpng16.so.16; do
  readelf -d "$bin" | grep -q "NEEDED.*\[$lib\]" || fail "the command does not link $lib dynamically"
done
[ -e "$root/usr/share/man/man1/qbcall.1.gz" ] || fail "no man page"
for f in README.md changelog.gz changelog.Debian.gz copyright docs/basic.md docs/bios.md docs/terminal.md \
  examples/README.md examples/window.bas; do
  [ -e "$root/usr/share/doc/qbcall/$f" ] || fail "not installed: /usr/share/doc/qbcall/$f"
done
[ -e "$root/usr/share/qbcall/qblib.bi" ] || fail "no qblib.bi"

echo "The command"
[ "$("$bin" --version)" = "qbcall $(cd "$work/qbcall" && dpkg-parsechangelog -SVersion | sed 's/-[^-]*$//')" ] ||
  fail "qbcall --version: $("$bin" --version)"
mkdir -p "$work/run"
cp "$root/usr/share/doc/qbcall/examples/window.bas" "$root/usr/share/qbcall/qblib.bi" "$work/run/"
printf '%s\n' "'\$INCLUDE: 'qblib.bi'" 'n$ = "ROBERT": c$ = SPACE$(6)' 'CALL SOUNDEX(n$, c$, d%)' \
  'PRINT LEFT$(c$, d%)' > "$work/run/soundex.bas"
(cd "$work/run" && "$bin" run --text soundex.bas) > "$work/soundex.out" || fail "qbcall run soundex.bas"
[ "$(head -1 "$work/soundex.out")" = 6163 ] || fail "soundex.bas printed: $(cat "$work/soundex.out")"
(cd "$work/run" && "$bin" run --text --png window.png window.bas >/dev/null) || fail "qbcall run --png"
[ "$(head -c 8 "$work/run/window.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "window.png is no PNG"

echo "The consumers"
"$source_dir/tests/install/consumers.sh" "$root/usr" "$libdir" "$source_dir" "$work/consumers"
echo "debian test passed"
