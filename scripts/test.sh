#!/usr/bin/env bash
# Builds and runs every test (preset release by default; "sanitize" for the
# AddressSanitizer + UndefinedBehaviorSanitizer build, "tsan" for the C
# interface's tests under ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
./scripts/build.sh "$preset"
ctest --preset "$preset"
