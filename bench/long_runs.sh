#!/usr/bin/env bash
# Peak memory of long runs: each program runs for 60 and for 600 seconds of
# machine time, with and without --speaker, and the peak resident set of
# the two lengths must be within 10% of each other (what a run keeps may
# depend on what it shows, never on how long it runs).
#
#   bench/long_runs.sh [QBCALL]      (default build/release/qbcall)
set -euo pipefail
cd "$(dirname "$0")/.."
qbcall="${1:-build/release/qbcall}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The programs, for SECONDS of machine time: BEEP is a quarter of a second,
# the SOUND a tenth (1.82 ticks).
program() {
  local name="$1" seconds="$2"
  case "$name" in
    beep) printf 'FOR i& = 1 TO %d\nBEEP\nNEXT\n' $((seconds * 4)) ;;
    sound) printf 'FOR i& = 1 TO %d\nf%% = 200 + (i& MOD 40) * 25\nSOUND f%%, 1.82\nNEXT\n' $((seconds * 10)) ;;
    sleep) printf 'SOUND 440, 1\nSLEEP %d\n' "$seconds" ;;
  esac
}

peak_kb() {  # the peak resident set of one run, in KiB
  /usr/bin/time -f '%M' -o "$work/time" "$qbcall" run --text "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time"
}

status=0
printf '%-8s %-10s %10s %10s %7s\n' program outputs 'RSS 60 s' 'RSS 600 s' ratio
for name in beep sound sleep; do
  for outputs in none speaker; do
    declare -A rss=()
    for seconds in 60 600; do
      program "$name" "$seconds" > "$work/p.bas"
      if [ "$outputs" = speaker ]; then
        rss[$seconds]=$(peak_kb --speaker "$work/s.wav" "$work/p.bas")
        rm -f "$work/s.wav"
      else
        rss[$seconds]=$(peak_kb "$work/p.bas")
      fi
    done
    ratio=$(awk -v a="${rss[60]}" -v b="${rss[600]}" 'BEGIN { printf "%.3f", b / a }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.10 && r >= 0.90) ? "ok" : "GROWS" }')
    printf '%-8s %-10s %8s KB %8s KB %7s %s\n' "$name" "$outputs" "${rss[60]}" "${rss[600]}" "$ratio" "$verdict"
    [ "$verdict" = ok ] || status=1
  done
done
exit $status
