#!/usr/bin/env bash
# CIRCLE and GET/PUT in `qbcall run` against yabasic, Debian's BASIC with
# graphics, as whole processes on the same work (bench/drawing_programs/:
# 10,000 circles; 10,000 GET/PUT pairs of a 32 x 32 picture; ten PAINTs of
# the screen, which yabasic has no statement for). yabasic draws in an X
# window: it runs on a virtual X server (Xvfb) whose drawing is another
# process, so only yabasic's own work is timed, as its drawing output were
# switched off. Each figure is the best of RUNS runs of the process's CPU
# time (perf stat's task-clock); both print "done" at the end, checked first.
#
#   bench/drawing_peers.sh [RUNS]     RUNS defaults to 5
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
programs="$root/bench/drawing_programs"
runs="${1:-5}"
qbcall="${QBCALL:-$root/build/release/qbcall}"
"$root/scripts/deps.sh" bench >/dev/null || exit 1
[[ -x "$qbcall" ]] || { echo "drawing_peers.sh: build the release preset first ($qbcall)" >&2; exit 2; }

work="$(mktemp -d)"
# A virtual X server on a display it picks itself, ended with the script.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

cpu_ms() {
    perf stat -x , -e task-clock -o "$work/cpu" -- "$@" >"$work/out" 2>&1 </dev/null || true
    grep -q '^done' "$work/out" || { echo "drawing_peers.sh: $* did not print done:" >&2; head -n 5 "$work/out" >&2; exit 1; }
    awk -F, '/task-clock/ { printf "%.1f\n", $1 }' "$work/cpu"
}
best_of() {
    local k
    for ((k = 0; k < runs; k++)); do cpu_ms "$@"; done | sort -n | head -n1
}

printf '%-8s %12s %12s %9s\n' program "qbcall ms" "yabasic ms" "x faster"
for name in circles getput paint; do
    q="$(best_of "$qbcall" run --text "$programs/$name.bas")"
    if [[ -f "$programs/$name.yab" ]]; then
        y="$(DISPLAY="$display" best_of yabasic "$programs/$name.yab")"
        printf '%-8s %12s %12s %9s\n' "$name" "$q" "$y" "$(awk -v q="$q" -v y="$y" 'BEGIN { printf "%.1f", y / q }')"
    else
        printf '%-8s %12s %12s %9s\n' "$name" "$q" "-" "-"
    fi
done
