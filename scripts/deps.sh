#!/usr/bin/env bash
# Installs the Debian packages the build needs, or names the missing ones.
# "deps.sh fuzz" adds clang and libFuzzer for the fuzz targets, "deps.sh
# coverage" those and LLVM's coverage tools (scripts/fuzz_coverage.sh); "deps.sh bench"
# adds the BASIC interpreters scripts/bench.sh times qbcall against and perf
# for profiling them; "deps.sh oracle" the assembler and the PC emulator
# that scripts/video_oracle.sh makes the graphics hardware's dumps with.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libbenchmark-dev libcli11-dev libfmt-dev libboost-dev
  pkg-config libncurses-dev libtermkey-dev libunibilium-dev libpng-dev zlib1g-dev libsdl2-dev console-setup-linux tmux clang clang-format)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libfuzzer-14-dev)
elif [ "${1:-}" = coverage ]; then
  packages+=(clang libfuzzer-14-dev llvm-14)
elif [ "${1:-}" = oracle ]; then
  packages+=(nasm dosbox)
elif [ "${1:-}" = bench ]; then
  packages+=(yabasic brandy bwbasic linux-perf)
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
