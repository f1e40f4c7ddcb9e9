# The fuzz targets by name: NAME for each tests/fuzz/NAME_fuzz.cpp. Sourced by
# fuzz.sh and fuzz_coverage.sh from the top of the tree.
all_fuzz_targets() {
  local source name
  for source in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    echo "${name%_fuzz}"
  done
}
