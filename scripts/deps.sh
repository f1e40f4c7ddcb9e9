#!/usr/bin/env bash
# Installs the Debian packages the build needs, or names the missing ones.
# "deps.sh command" installs only what the command needs (the main job);
# "deps.sh fuzz" adds clang and libFuzzer for the fuzz targets, "deps.sh
# coverage" those and LLVM's coverage tools (scripts/fuzz_coverage.sh); "deps.sh bench"
# adds the BASIC interpreters scripts/bench.sh times qbcall against, perf
# for profiling them and Xvfb for yabasic's window (bench/graphics_peers.sh,
# bench/drawing_peers.sh);
# "deps.sh oracle" the assembler and the PC emulator
# that scripts/video_oracle.sh makes the graphics hardware's dumps with;
# "deps.sh debian" the tools that build and check Debian's packages
# (scripts/debian_test.sh).
set -euo pipefail

# What the command needs to build and run (the main job, scripts/qbcall.sh;
# the build makes the video ROM's character sets from console-setup-linux's
# fonts; SDL2's headers
# give --window the types of the library it loads when asked for).
packages=(cmake g++ make pkg-config libcli11-dev libfmt-dev libncurses-dev libtermkey-dev libpng-dev zlib1g-dev
  libsdl2-dev console-setup-linux)
# The tests, the benchmarks and the static build (libunibilium-dev has the
# archive libtermkey's needs), the clang build and the format check.
[ "${1:-}" = command ] ||
  packages+=(libgtest-dev libbenchmark-dev libboost-dev libunibilium-dev tmux clang clang-format)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libfuzzer-14-dev)
elif [ "${1:-}" = coverage ]; then
  packages+=(clang libfuzzer-14-dev llvm-14)
elif [ "${1:-}" = oracle ]; then
  packages+=(nasm dosbox)
elif [ "${1:-}" = bench ]; then
  packages+=(yabasic brandy bwbasic linux-perf xvfb)
elif [ "${1:-}" = debian ]; then
  packages+=(build-essential debhelper lintian dpkg-dev fakeroot)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "These Debian packages are missing; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
