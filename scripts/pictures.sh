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
# Each graphics mode's colours and pages (examples/graphics.bas), on the
# adapter that has it.
for mode in 04 06 0D 0E 0F 10 11 12 13; do
  (cd examples && "$qbcall" run --png "../docs/images/graphics-$mode.png" graphics.bas "$mode" >/dev/null)
done
(cd examples && "$qbcall" run --cga --png ../docs/images/graphics-cga-05.png graphics.bas 05 >/dev/null)
(cd examples && "$qbcall" run --ega --png ../docs/images/graphics-ega-10.png graphics.bas 10 >/dev/null)
# The sprite over a landscape drawn with DRAW (examples/sprite.bas), after
# a few frames steered right.
(cd examples && "$qbcall" run --keys "{Right 30}{Esc}" --png ../docs/images/sprite.png sprite.bas >/dev/null)
# BASIC's graphics statements: the chart in SCREEN 12.
"$qbcall" run --png docs/images/chart.png examples/chart.bas >/dev/null
echo "pictures written to docs/images/"
