#!/usr/bin/env bash
# Runs each program of bench/basic_programs/ in `qbcall run` and in the BASIC
# interpreters Debian ships (yabasic, brandy, bwbasic), as whole processes.
# Every version of a program must print the same result (checked once before
# timing: white space and the interpreters' banners aside, the lines qbcall
# leaves on its screen must be the last lines the peer prints). Then each runs
# RUNS times and the table shows the best and the median wall-clock seconds,
# and how many times faster qbcall's best is than the fastest peer's best.
# With BENCH_CLOCK=cpu the seconds are the processes' CPU time (perf stat's
# task-clock) instead, which a loaded machine disturbs less than the clock
# on the wall.
#
#   scripts/bench.sh [RUNS] [PROGRAM...]   RUNS defaults to 5 (bwbasic, a hundred times slower: BW_RUNS, 1)
#
# Each program NAME has NAME.bas (qbcall), NAME.yab (yabasic), NAME.bbc
# (brandy) and NAME.bw.bas (bwbasic). brandy draws its text in a window of its
# own, so its version runs with a first line that spools the text to a file.
# Most programs also come ten times bigger, as NAME_big. Without PROGRAMs,
# BENCH_SIZE=small|big|both (default both) picks which of them run. bwbasic
# takes minutes on a big program, so there it is left out (its column says
# "skipped", its result unchecked) unless BW_BIG=run. QBCALL=path runs that
# qbcall command instead of the release build's.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
programs="$root/bench/basic_programs"
runs="${1:-5}"
[[ $# -gt 0 ]] && shift
bw_runs="${BW_RUNS:-1}"
size="${BENCH_SIZE:-both}"
bw_big="${BW_BIG:-skip}"
case "$size" in small | big | both) ;; *) echo "bench.sh: BENCH_SIZE must be small, big or both, not '$size'" >&2; exit 2 ;; esac
case "$bw_big" in run | skip) ;; *) echo "bench.sh: BW_BIG must be run or skip, not '$bw_big'" >&2; exit 2 ;; esac
# QBCALL names another build of the command (one kept from before a change,
# to run beside the peers in the same way).
qbcall="${QBCALL:-$root/build/release/qbcall}"

"$root/scripts/deps.sh" bench >/dev/null || exit 1
if [[ -n "${QBCALL:-}" && ! -x "$qbcall" ]]; then
    echo "bench.sh: QBCALL=$qbcall is not an executable command" >&2
    exit 2
fi
if [[ ! -x "$qbcall" ]]; then
    (cd "$root" && cmake --preset release >/dev/null && cmake --build build/release -j4 --target qbcall >/dev/null)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# brandy's version with its text spooled to $work/brandy.out (a numbered line
# when the program uses line numbers).
brandy_program() {
    local src="$1" first=""
    [[ "$(head -c1 "$src")" =~ [0-9] ]] && first="1 "
    {
        echo "${first}OSCLI \"SPOOL $work/brandy.out\""
        cat "$src"
    } >"$work/prog.bbc"
}

# One run of interpreter $1 on program $2, its text on standard output. Each
# runs in the work directory, where the programs that write files put them.
# With $measure set, the interpreter's own process runs under it.
run_one() {
    local tool="$1" name="$2"
    cd "$work"
    case "$tool" in
    qbcall) $measure "$qbcall" run --text "$programs/$name.bas" ;;
    yabasic) $measure yabasic "$programs/$name.yab" ;;
    brandy)
        rm -f "$work/brandy.out"
        SDL_VIDEODRIVER=dummy $measure brandy -quit "$work/prog.bbc" >/dev/null 2>&1
        cat "$work/brandy.out" 2>/dev/null
        ;;
    bwbasic) $measure bwbasic "$programs/$name.bw.bas" ;;
    esac
}
measure=

# Lines without banners, tabs, carriage returns or runs of spaces; blank lines dropped.
normalise() {
    grep -v -e 'Bywater BASIC' -e '^.\?Copyright (c)' |
        tr '\t\r' '  ' | sed -e 's/  */ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$' || true
}

# Seconds of each of n runs (wall clock, or CPU with BENCH_CLOCK=cpu), one a line, sorted.
times_of() {
    local n="$1" tool="$2" name="$3" k start
    for ((k = 0; k < n; k++)); do
        if [[ "${BENCH_CLOCK:-wall}" == cpu ]]; then
            rm -f "$work/cpu"
            measure="perf stat -x , -e task-clock -o $work/cpu --" run_one "$tool" "$name" >/dev/null 2>&1 </dev/null || true
            awk -F, '/task-clock/ { printf "%.4f\n", $1 / 1000 }' "$work/cpu"
        else
            start=$EPOCHREALTIME
            run_one "$tool" "$name" >/dev/null 2>&1 </dev/null || true
            echo "$start $EPOCHREALTIME" | awk '{ printf "%.4f\n", $2 - $1 }'
        fi
    done | sort -n
}

best() { head -n1; }
median() { awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

if [[ $# -gt 0 ]]; then
    names=("$@")
else
    names=()
    for f in "$programs"/*.bas; do
        [[ "$f" == *.bw.bas ]] && continue
        name="$(basename "$f" .bas)"
        if [[ "$name" == *_big ]]; then
            [[ "$size" == small ]] && continue
        else
            [[ "$size" == big ]] && continue
        fi
        names+=("$name")
    done
fi

# Whether peer $1 sits out program $2 (bwbasic on a big program).
skipped() { [[ "$1" == bwbasic && "$2" == *_big && "$bw_big" == skip ]]; }

status=0
printf '%-15s %15s %15s %15s %15s %14s\n' program "qbcall" "yabasic" "brandy" "bwbasic" "qbcall against"
printf '%-15s %15s %15s %15s %15s %14s\n' "" "best/median s" "best/median s" "best/median s" "best/median s" "fastest peer"
for name in "${names[@]}"; do
    brandy_program "$programs/$name.bbc"
    expected="$(run_one qbcall "$name" </dev/null 2>&1 | normalise)"
    lines=$(printf '%s\n' "$expected" | wc -l)
    for tool in yabasic brandy bwbasic; do
        skipped "$tool" "$name" && continue
        got="$(run_one "$tool" "$name" </dev/null 2>&1 | normalise | tail -n "$lines")"
        if [[ "$got" != "$expected" ]]; then
            echo "bench.sh: $name: $tool prints a different result:" >&2
            diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | head -n 6 >&2 || true
            status=1
            continue 2
        fi
    done
    row=()
    fastest=""
    for tool in qbcall yabasic brandy bwbasic; do
        if skipped "$tool" "$name"; then
            row+=(skipped)
            continue
        fi
        n="$runs"
        [[ "$tool" == bwbasic ]] && n="$bw_runs"
        t="$(times_of "$n" "$tool" "$name")"
        b="$(best <<<"$t")"
        row+=("$(printf '%.3f/%.3f' "$b" "$(median <<<"$t")")")
        if [[ "$tool" == qbcall ]]; then
            q="$b"
        elif [[ -z "$fastest" ]] || awk -v a="$b" -v f="$fastest" 'BEGIN { exit !(a < f) }'; then
            fastest="$b"
        fi
    done
    # "5.1× faster": the fastest peer's best over qbcall's, to two significant digits.
    printf '%-15s %15s %15s %15s %15s %14s\n' "$name" "${row[@]}" "$(awk -v f="$fastest" -v q="$q" 'BEGIN {
        r = f / q; word = "faster"; if (r < 1) { r = 1 / r; word = "slower" }
        d = int(log(r) / log(10)); u = 10 ^ (d - 1); r = int(r / u + 0.5) * u
        printf (r < 10 ? "%.1f× %s" : "%.0f× %s"), r, word }')"
done
exit "$status"
