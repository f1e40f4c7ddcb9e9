#!/usr/bin/env bash
# Times the same integer loop and string-building loop in `qbcall run` and in
# the BASIC interpreters Debian ships (bwbasic, yabasic, brandy), each run as a
# whole process, and prints each interpreter's time as a ratio to qbcall's.
#
#   scripts/bench.sh [RUNS]      best of RUNS runs (default 3; bwbasic runs once)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
programs="$root/bench/basic_programs"
runs="${1:-3}"
qbcall="$root/build/release/qbcall"

missing=()
for tool in bwbasic yabasic brandy; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        apt-get install -y "${missing[@]}" >/dev/null
    else
        echo "bench.sh: please install the Debian packages: ${missing[*]}" >&2
        exit 1
    fi
fi

if [[ ! -x "$qbcall" ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build build/release -j2 --target qbcall >/dev/null)
fi

# Seconds (wall clock) of the fastest of n runs of a command, output discarded.
best_of() {
    local n="$1"
    shift
    local best=""
    for ((k = 0; k < n; k++)); do
        local start end t
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 </dev/null || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best="$t"; fi
    done
    printf '%.3f' "$best"
}

printf '%-12s %-10s %9s %9s\n' loop interpreter seconds ratio
for loop in int_loop string_loop; do
    q=$(best_of "$runs" "$qbcall" run --text "$programs/$loop.bas")
    printf '%-12s %-10s %9s %9s\n' "$loop" qbcall "$q" 1.00
    for tool in yabasic brandy bwbasic; do
        case "$tool" in
        yabasic) t=$(best_of "$runs" yabasic "$programs/$loop.yab") ;;
        brandy) t=$(best_of "$runs" brandy -quit "$programs/$loop.bbc") ;;
        bwbasic) t=$(best_of 1 bwbasic "$programs/$loop.bw.bas") ;;
        esac
        printf '%-12s %-10s %9s %9.2f\n' "$loop" "$tool" "$t" "$(echo "$t / $q" | bc -l)"
    done
done
