#!/usr/bin/env bash
# The main job: build, then run the directory lister (examples/dir.bas) on
# the project's own folder, which is drive C:. Any arguments are passed to
# qbcall instead, e.g.
#   ./scripts/qbcall.sh run --text examples/strings.bas
#   ./scripts/qbcall.sh --realtime
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the command: no tests, no benchmarks, and only the packages it needs.
# JOBS=N sets the build's parallel jobs (default: every core).
./scripts/deps.sh command >&2
cmake --preset command >/dev/null
cmake --build --preset command -j "${JOBS:-$(nproc)}" >&2
if [ $# -eq 0 ]; then
  set -- run examples/dir.bas
fi
exec ./build/command/qbcall "$@"
