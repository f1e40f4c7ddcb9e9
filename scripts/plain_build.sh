#!/usr/bin/env bash
# The build a person makes without the presets: plain CMake, Release, the
# compiler named by CC/CXX (CI runs it with clang), warnings not errors
# unless QBCALL_WERROR=ON is in the environment (CI sets it: every target,
# the command's front end, the tests and the benchmarks, checked by clang).
#
#   CC=clang CXX=clang++ [JOBS=N] [QBCALL_WERROR=ON] scripts/plain_build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build/plain-${CXX:-c++}}"
./scripts/deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQBCALL_WERROR="${QBCALL_WERROR:-OFF}" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
