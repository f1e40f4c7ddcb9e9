#!/usr/bin/env bash
# The build a person makes without the presets: plain CMake, Release, the
# compiler named by CC/CXX (CI runs it with clang), warnings not errors.
#
#   CC=clang CXX=clang++ [JOBS=N] scripts/plain_build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build/plain-${CXX:-c++}}"
./scripts/deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
