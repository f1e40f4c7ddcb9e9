#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of tests/fuzz/*_fuzz.cpp.
#
#   scripts/fuzz.sh SECONDS [TARGET...]   each target for SECONDS
#   scripts/fuzz.sh --total SECONDS       all targets, SECONDS shared out
#
# Each target starts from its checked-in seeds (tests/fuzz/corpus/TARGET) and
# keeps what it learns in build/fuzz/corpus/TARGET. A crash, leak, sanitizer
# report or hang is saved in build/fuzz/findings/ and fails the script.
# FUZZ_JOBS=N runs N processes of each target side by side. An input that
# runs longer than FUZZ_TIMEOUT seconds (default 60) counts as a hang: some
# legal inputs take seconds (a 65535-character print through a BIOS that
# scrolls at every character), and a slower machine must not call them hangs.
set -euo pipefail
cd "$(dirname "$0")/.."

total=""
if [ "${1:-}" = --total ]; then
  total="${2:?--total wants a number of seconds}"
  shift 2
else
  seconds="${1:?usage: scripts/fuzz.sh SECONDS [TARGET...] | --total SECONDS}"
  shift
fi

./scripts/deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    targets+=("${name%_fuzz}")
  done
fi
if [ -n "$total" ]; then
  seconds=$(( total / ${#targets[@]} ))
  [ "$seconds" -ge 1 ] || seconds=1
fi

jobs="${FUZZ_JOBS:-1}"
mkdir -p build/fuzz/findings
failed=()
for target in "${targets[@]}"; do
  binary="build/fuzz/${target}_fuzz"
  [ -x "$binary" ] || { echo "fuzz.sh: no fuzz target named $target" >&2; exit 2; }
  seeds="tests/fuzz/corpus/$target"
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus" "$seeds"
  dictionary=()
  [ -f "tests/fuzz/$target.dict" ] && dictionary=(-dict="tests/fuzz/$target.dict")
  echo "== $target: ${seconds}s, $jobs job(s)"
  log="build/fuzz/$target.log"
  if [ "$jobs" -gt 1 ]; then
    run=(-fork="$jobs" -ignore_crashes=0)
  else
    run=()
  fi
  if ! "$binary" "${run[@]}" "${dictionary[@]}" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
    failed+=("$target")
    echo "fuzz.sh: $target found a fault; see $log and build/fuzz/findings/" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" >&2 || tail -20 "$log" >&2
  fi
  grep -E "^stat::number_of_executed_units|^Done|cov: " "$log" | tail -2 || true
done
[ ${#failed[@]} -eq 0 ] || exit 1
