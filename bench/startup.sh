#!/usr/bin/env bash
# Start-up: an empty program run by `qbcall run` and by yabasic, side by
# side. Each round runs both RUNS times under `perf stat` (task-clock: the
# CPU time of each process, which a loaded machine disturbs less than the
# clock on the wall) and prints the mean milliseconds and qbcall's ratio to
# yabasic; rounds alternate which goes first. Below 1.00 qbcall starts
# faster. `scripts/deps.sh bench` installs yabasic and perf.
#
#   bench/startup.sh [QBCALL] [ROUNDS] [RUNS]
#
# QBCALL defaults to build/command/qbcall (the main job's build), ROUNDS to
# 5, RUNS to 200. Compare builds by giving each one's command in turn, e.g.
# one configured with -DQBCALL_STATIC_CXX_RUNTIME=OFF.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
qbcall="${1:-$root/build/command/qbcall}"
rounds="${2:-5}"
runs="${3:-200}"
command -v yabasic >/dev/null && command -v perf >/dev/null || "$root/scripts/deps.sh" bench
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: > "$work/empty.bas"
: > "$work/empty.yab"

# Mean task-clock milliseconds of RUNS runs of the command.
cpu_ms() {
  perf stat -r "$runs" -x, -e task-clock "$@" 2>&1 >/dev/null </dev/null | awk -F, '$3 == "task-clock" { print $1 }'
}

echo "libraries: $(ldd "$qbcall" | awk '$1 !~ /^(linux-vdso|\/)/ { printf "%s ", $1 }')"
printf '%-6s %10s %10s %7s\n' round "qbcall ms" "yabasic ms" ratio
ratios=()
for ((i = 1; i <= rounds; i++)); do
  if ((i % 2)); then
    q="$(cpu_ms "$qbcall" run --text "$work/empty.bas")"
    y="$(cpu_ms yabasic "$work/empty.yab")"
  else
    y="$(cpu_ms yabasic "$work/empty.yab")"
    q="$(cpu_ms "$qbcall" run --text "$work/empty.bas")"
  fi
  ratio="$(awk -v q="$q" -v y="$y" 'BEGIN { printf "%.2f", q / y }')"
  ratios+=("$ratio")
  printf '%-6s %10s %10s %7s\n' "$i" "$q" "$y" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END { printf "median ratio %s\n", r[int((NR + 1) / 2)] }'
