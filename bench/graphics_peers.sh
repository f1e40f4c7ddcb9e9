#!/usr/bin/env bash
# The drawing statements against yabasic's, as whole processes: each program
# of bench/graphics_programs/ (NAME.bas for qbcall, NAME.yab for yabasic: ten
# rounds of 100 000 points, of 10 000 lines) runs
# RUNS times in each, and the table shows the best time less the best time of
# the program that only opens its screen (empty.bas, empty.yab), so start-up
# is left out, and how many times faster qbcall is. yabasic draws only into
# an X window, so it runs against a virtual X server (Xvfb) of its own: the
# nearest to drawing with nothing shown.
#
#   bench/graphics_peers.sh [RUNS]      RUNS defaults to 5
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
programs="$root/bench/graphics_programs"
runs="${1:-5}"
qbcall="${QBCALL:-$root/build/release/qbcall}"
"$root/scripts/deps.sh" bench >/dev/null || exit 1
[[ -x "$qbcall" ]] || { echo "graphics_peers.sh: build the release preset first ($qbcall)" >&2; exit 2; }

# A display number no server holds.
display=90
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.1; done

run_one() {
    case "$1" in
    qbcall) "$qbcall" run "$programs/$2.bas" >/dev/null 2>&1 </dev/null ;;
    yabasic) DISPLAY=":$display" yabasic "$programs/$2.yab" >/dev/null 2>&1 </dev/null ;;
    esac
}

# The best of RUNS wall-clock seconds.
best_of() {
    local k start
    for ((k = 0; k < runs; k++)); do
        start=$EPOCHREALTIME
        run_one "$1" "$2" || true
        echo "$start $EPOCHREALTIME" | awk '{ printf "%.4f\n", $2 - $1 }'
    done | sort -n | head -n1
}

printf '%-8s %12s %12s %10s\n' program "qbcall s" "yabasic s" "x faster"
for name in pset line; do
    q=$(awk -v a="$(best_of qbcall "$name")" -v b="$(best_of qbcall empty)" 'BEGIN { printf "%.4f", a - b }')
    y=$(awk -v a="$(best_of yabasic "$name")" -v b="$(best_of yabasic empty)" 'BEGIN { printf "%.4f", a - b }')
    printf '%-8s %12s %12s %10s\n' "$name" "$q" "$y" "$(awk -v q="$q" -v y="$y" 'BEGIN { if (q > 0) printf "%.1f", y / q; else print "-" }')"
done
