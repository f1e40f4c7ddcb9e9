#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of tests/fuzz/*_fuzz.cpp.
#
#   scripts/fuzz.sh --smoke [TARGET...]   fixed runs from the checked-in seeds (CI)
#   scripts/fuzz.sh SECONDS [TARGET...]   each target for SECONDS
#   scripts/fuzz.sh --total SECONDS       all targets, SECONDS shared out
#
# The smoke run tries the same inputs on every machine: one process per
# target, a fixed random seed, a fixed number of executions (smoke_runs
# below, about 20 s each on the development machine) and no input but the
# checked-in seeds (tests/fuzz/corpus/TARGET); what it learns goes to a
# directory it empties first (build/fuzz/smoke/TARGET). The targets run their
# machines on a fixed clock, and the smoke run turns address randomisation
# off where the system lets it (heap addresses change how hashed and ordered
# containers lay out, and so the edge counts libFuzzer steers by). What still
# differs from machine to machine (inode numbers, free disk space) can make
# the late inputs of a run differ a little; a finding of a long run goes into
# the seeds with its mend, so the smoke run replays it from then on.
#
# The timed runs start from the seeds and from what earlier runs kept in
# build/fuzz/corpus/TARGET, and keep adding to it. FUZZ_JOBS=N runs N
# processes of each target side by side.
#
# A crash, leak, sanitizer report or hang is saved in build/fuzz/findings/ and
# fails the script. An input that runs longer than FUZZ_TIMEOUT seconds
# (default 60; unit_timeout below for a target of its own) counts as a hang:
# some legal inputs take seconds, and a slower machine must not call them
# hangs. So does one that takes more memory than its target's limits.
set -euo pipefail
cd "$(dirname "$0")/.."

# Executions of each target in a smoke run (0 would replay the seeds alone,
# nothing mutated). A long_runs input runs for up to a day of the machine's
# clock, so its count is small: 20-50 s by the load, the others about 20.
declare -A smoke_runs=([basic]=20000 [routines]=20000 [dos]=5000 [long_runs]=150)
smoke_seed=1
# Limits of a target that differ from the others': the slow-unit limit in
# seconds (an input that runs longer is a finding), the process's memory
# and any one allocation in MB. The long_runs target's programs run for an
# hour of the machine's clock and are as big as a few MB of source, so what
# grows with the length of a run or the size of a program passes these.
declare -A unit_timeout=([long_runs]=30)
declare -A rss_limit=([long_runs]=1024)
declare -A malloc_limit=([long_runs]=256)

mode=timed
total=""
case "${1:-}" in
--smoke)
  mode=smoke
  shift
  ;;
--total)
  total="${2:?--total wants a number of seconds}"
  shift 2
  ;;
*)
  seconds="${1:?usage: scripts/fuzz.sh --smoke [TARGET...] | SECONDS [TARGET...] | --total SECONDS}"
  shift
  ;;
esac

./scripts/deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}"

source scripts/fuzz_targets.sh
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_fuzz_targets)
if [ -n "$total" ]; then
  seconds=$(( total / ${#targets[@]} ))
  [ "$seconds" -ge 1 ] || seconds=1
fi

# AddressSanitizer keeps freed memory out of use until 256 MB more has been
# freed; the targets make a machine per input, so every allocation would
# touch fresh pages. 16 MB still holds what many inputs free.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"

jobs="${FUZZ_JOBS:-1}"
same_addresses=()
if [ "$mode" = smoke ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  same_addresses=(setarch "$(uname -m)" -R)
fi
mkdir -p build/fuzz/findings
failed=()
for target in "${targets[@]}"; do
  binary="build/fuzz/${target}_fuzz"
  [ -x "$binary" ] || { echo "fuzz.sh: no fuzz target named $target" >&2; exit 2; }
  seeds="tests/fuzz/corpus/$target"
  mkdir -p "$seeds"
  dictionary=()
  [ -f "tests/fuzz/$target.dict" ] && dictionary=(-dict="tests/fuzz/$target.dict")
  if [ "$mode" = smoke ]; then
    runs="${smoke_runs[$target]:-}"
    [ -n "$runs" ] || { echo "fuzz.sh: no smoke run count for $target (smoke_runs in $0)" >&2; exit 2; }
    corpus="build/fuzz/smoke/$target"
    rm -rf "$corpus"
    run=(-seed="$smoke_seed" -runs="$runs")
    echo "== $target: $runs runs, seed $smoke_seed"
    log="build/fuzz/smoke-$target.log"
  else
    corpus="build/fuzz/corpus/$target"
    run=(-max_total_time="$seconds")
    [ "$jobs" -gt 1 ] && run+=(-fork="$jobs" -ignore_crashes=0)
    echo "== $target: ${seconds}s, $jobs job(s)"
    log="build/fuzz/$target.log"
  fi
  mkdir -p "$corpus"
  # The scheduler searches a list of the features seen fewer times than
  # this at every hit of one; 16 rather than 255 keeps that list short
  # (docs/fuzzing.md, "What makes an input cheap").
  limits=(-timeout="${FUZZ_TIMEOUT:-${unit_timeout[$target]:-60}}" -rss_limit_mb="${rss_limit[$target]:-2048}")
  [ -n "${malloc_limit[$target]:-}" ] && limits+=(-malloc_limit_mb="${malloc_limit[$target]}")
  if ! "${same_addresses[@]}" "$binary" "${run[@]}" "${dictionary[@]}" -entropic_feature_frequency_threshold=16 \
      "${limits[@]}" \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
    failed+=("$target")
    echo "fuzz.sh: $target found a fault; see $log and build/fuzz/findings/" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" >&2 || tail -20 "$log" >&2
  fi
  grep -E "^stat::number_of_executed_units|^Done|cov: " "$log" | tail -2 || true
done
[ ${#failed[@]} -eq 0 ] || exit 1
