#!/usr/bin/env bash
# The main job: build, then run the qbcall demonstration (any arguments are
# passed on to qbcall).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh release >&2
exec ./build/release/qbcall "$@"
