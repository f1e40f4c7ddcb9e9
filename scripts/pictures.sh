#!/usr/bin/env bash
# Makes the README's pictures from the programs themselves, with the built
# command's --png: the demonstration and the examples that show a screen.
# Usage: scripts/pictures.sh PATH/TO/qbcall   (the build's `pictures` target)
set -euo pipefail
qbcall="$(realpath "$1")"
cd "$(dirname "$0")/.."
mkdir -p docs/images
"$qbcall" --text --png docs/images/demo.png >/dev/null
"$qbcall" --mono --text --png docs/images/demo-mono.png >/dev/null
"$qbcall" run --keys "" --text --png docs/images/window.png examples/window.bas >/dev/null
if [ -f examples/dir.bas ]; then
  (cd examples && "$qbcall" run --keys "" --text --png ../docs/images/dir.png dir.bas >/dev/null)
fi
echo "pictures written to docs/images/"
