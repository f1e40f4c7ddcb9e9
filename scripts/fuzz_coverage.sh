#!/usr/bin/env bash
# What the fuzz targets' corpora reach: builds the targets with clang's
# source-based coverage (preset fuzz-coverage, build/fuzz-coverage), runs
# each once over its corpus (every input executed, nothing mutated), and
# prints the line coverage per folder for each target and for the three
# together, with the cov and ft libFuzzer counted in the same replay.
#
#   scripts/fuzz_coverage.sh [TARGET...]
#
# The corpus of TARGET is the checked-in seeds (tests/fuzz/corpus/TARGET)
# and what the timed runs kept, $FUZZ_CORPUS/TARGET (build/fuzz/corpus by
# default). The table also goes to build/fuzz-coverage/report.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

./scripts/deps.sh coverage
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage -j "${FUZZ_BUILD_JOBS:-4}"

source scripts/fuzz_targets.sh
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_fuzz_targets)
corpora="${FUZZ_CORPUS:-build/fuzz/corpus}"
out=build/fuzz-coverage/replay
rm -rf "$out"
mkdir -p "$out"

# Every target's program, so that a file none of the given targets links
# still counts with all its lines.
objects=()
for name in $(all_fuzz_targets); do objects+=(-object "build/fuzz-coverage/${name}_fuzz"); done

# The folders reported, each with only the files directly in it (machine/
# without machine/dos/, host/ without host/basic/).
folders=(frame machine machine/dos screen window text files datetime bits devices host host/basic)

# Lines and missed lines per file of one profile: "FILE LINES MISSED".
file_lines() {
  llvm-cov-14 report "${objects[@]:1}" -instr-profile="$1" -ignore-filename-regex='(^|/)(tests|build)/|^/usr/' |
    awk -v root="$root/" '$1 !~ /^(Filename|TOTAL|-+)$/ && NF >= 13 {
      name = $1; sub("^" root, "", name); print name, $8, $9 }'
}

declare -A stats
profiles=()
for target in "${targets[@]}"; do
  binary="build/fuzz-coverage/${target}_fuzz"
  [ -x "$binary" ] || { echo "fuzz_coverage.sh: no fuzz target named $target" >&2; exit 2; }
  dirs=("tests/fuzz/corpus/$target")
  [ -d "$corpora/$target" ] && dirs+=("$corpora/$target")
  mkdir -p "$out/$target/scratch" "$out/$target/new"
  echo "== $target: replaying ${dirs[*]}"
  # -runs=0 executes every input of the corpora once and mutates nothing;
  # the scratch directory keeps the targets' temporary drives apart.
  if ! TMPDIR="$out/$target/scratch" LLVM_PROFILE_FILE="$out/$target/%p.profraw" \
      "$binary" -runs=0 -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=4096 "$out/$target/new" "${dirs[@]}" \
      >"$out/$target.log" 2>&1; then
    echo "fuzz_coverage.sh: $target failed on its corpus; see $out/$target.log" >&2
    exit 1
  fi
  llvm-profdata-14 merge -sparse "$out/$target"/*.profraw -o "$out/$target.profdata"
  profiles+=("$out/$target.profdata")
  stats[$target]="$(grep -E '^#[0-9]+.*(INITED|DONE)' "$out/$target.log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/cov \1, ft \2, \3 inputs kept/')"
  file_lines "$out/$target.profdata" >"$out/$target.lines"
done
llvm-profdata-14 merge -sparse "${profiles[@]}" -o "$out/all.profdata"
file_lines "$out/all.profdata" >"$out/all.lines"

# One row per folder: its lines, then the share of them each target reached
# and all of them together.
columns=("${targets[@]}" all)
{
  printf '| folder | executable lines |'
  for c in "${columns[@]}"; do printf ' %s |' "$c"; done
  printf '\n|---|---|'
  for _ in "${columns[@]}"; do printf -- '---|'; done
  printf '\n'
  for folder in "${folders[@]}" TOTAL; do
    printf '| %s | ' "$([ "$folder" = TOTAL ] && echo "all" || echo "$folder/")"
    awk -v f="$folder" '{ d = $1; sub(/\/[^\/]*$/, "", d); if (f == "TOTAL" || d == f) n += $2 } END { printf "%d |", n }' \
      "$out/all.lines"
    for c in "${columns[@]}"; do
      awk -v f="$folder" '{ d = $1; sub(/\/[^\/]*$/, "", d); if (f == "TOTAL" || d == f) { n += $2; m += $3 } }
        END { if (n) printf " %.1f %% |", 100 * (n - m) / n; else printf " - |" }' "$out/$c.lines"
    done
    printf '\n'
  done
  echo
  for target in "${targets[@]}"; do echo "- \`$target\`: ${stats[$target]}"; done
} | tee build/fuzz-coverage/report.md
