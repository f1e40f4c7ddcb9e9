#!/usr/bin/env bash
# Runs the integer loop programs of bench/basic_programs/ (sieve, bubble,
# gosub, small and big) in `qbcall run` and as the same programs written in
# C (bench/c_programs/, built here with gcc -O2), as whole processes. Both
# must print the same result (checked once before timing); then each runs
# RUNS times and the table shows the best and the median seconds and how
# many times slower qbcall is than the C program, best against best and
# median against median, to two significant digits. BENCH_CLOCK=cpu takes
# the processes' CPU time (perf stat's task-clock) instead of the wall clock.
#
#   scripts/bench_c.sh [RUNS] [PROGRAM...]   RUNS defaults to 5; QBCALL=path runs that qbcall
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
[[ $# -gt 0 ]] && shift
qbcall="${QBCALL:-$root/build/release/qbcall}"
if [[ ! -x "$qbcall" ]]; then
    echo "bench_c.sh: $qbcall is not built (./scripts/build.sh release)" >&2
    exit 2
fi
command -v gcc >/dev/null || { echo "bench_c.sh: gcc is needed" >&2; exit 2; }
[[ "${BENCH_CLOCK:-wall}" == cpu ]] && ! command -v perf >/dev/null &&
    { echo "bench_c.sh: BENCH_CLOCK=cpu needs perf (scripts/deps.sh bench)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The C source and the size of each program.
c_form() {
    case "$1" in
    sieve) echo "sieve.c -DITER=20" ;;
    sieve_big) echo "sieve.c -DITER=200" ;;
    bubble) echo "bubble.c -DN=800" ;;
    bubble_big) echo "bubble.c -DN=2530" ;;
    gosub) echo "gosub.c -DPAIRS=300000" ;;
    gosub_big) echo "gosub.c -DPAIRS=3000000" ;;
    *) return 1 ;;
    esac
}

if [[ $# -gt 0 ]]; then names=("$@"); else names=(sieve sieve_big bubble bubble_big gosub gosub_big); fi

run_one() {
    local what="$1" name="$2"
    if [[ "$what" == qbcall ]]; then $measure "$qbcall" run --text "$root/bench/basic_programs/$name.bas"; else $measure "$work/$name"; fi
}
measure=

times_of() {
    local n="$1" what="$2" name="$3" k start
    for ((k = 0; k < n; k++)); do
        if [[ "${BENCH_CLOCK:-wall}" == cpu ]]; then
            rm -f "$work/cpu"
            measure="perf stat -x , -e task-clock -o $work/cpu --" run_one "$what" "$name" >/dev/null 2>&1 </dev/null || true
            awk -F, '/task-clock/ { printf "%.5f\n", $1 / 1000 }' "$work/cpu"
        else
            start=$EPOCHREALTIME
            run_one "$what" "$name" >/dev/null 2>&1 </dev/null || true
            echo "$start $EPOCHREALTIME" | awk '{ printf "%.5f\n", $2 - $1 }'
        fi
    done | sort -n
}
median() { awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
normalise() { tr '\t\r' '  ' | sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$' || true; }
# "4.2× slower" for a ratio of 4.23: how many times qbcall's seconds are the C program's.
times_slower() {
    awk -v q="$1" -v c="$2" 'BEGIN {
        if (c <= 0 || q <= 0) { print "n/a"; exit }
        r = q / c; word = "slower"; if (r < 1) { r = 1 / r; word = "faster" }
        d = int(log(r) / log(10)); u = 10 ^ (d - 1); r = int(r / u + 0.5) * u
        printf (r < 10 ? "%.1f× %s" : "%.0f× %s"), r, word }'
}

status=0
printf '%-12s %15s %15s %15s %15s\n' program "qbcall" "C (gcc -O2)" "qbcall/C" "qbcall/C"
printf '%-12s %15s %15s %15s %15s\n' "" "best/median s" "best/median s" "by the best" "by the median"
for name in "${names[@]}"; do
    form="$(c_form "$name")" || { echo "bench_c.sh: no C form of '$name'" >&2; status=2; continue; }
    read -r src define <<<"$form"
    gcc -O2 "$define" -o "$work/$name" "$root/bench/c_programs/$src"
    expected="$(run_one qbcall "$name" </dev/null | normalise)"
    got="$(run_one c "$name" </dev/null | normalise)"
    if [[ "$expected" != "$got" ]]; then
        echo "bench_c.sh: the C form of $name prints '$got', qbcall '$expected'" >&2
        status=1
        continue
    fi
    q="$(times_of "$runs" qbcall "$name")"
    c="$(times_of "$runs" c "$name")"
    qb="$(head -n1 <<<"$q")" qm="$(median <<<"$q")" cb="$(head -n1 <<<"$c")" cm="$(median <<<"$c")"
    printf '%-12s %15s %15s %15s %15s\n' "$name" "$(printf '%.4f/%.4f' "$qb" "$qm")" "$(printf '%.4f/%.4f' "$cb" "$cm")" \
        "$(times_slower "$qb" "$cb")" "$(times_slower "$qm" "$cm")"
done
exit "$status"
