#!/usr/bin/env bash
# Regenerates the dumps of the graphics hardware's black-box cases: the
# programs made from tests/machine/video_oracle_cases.hpp, assembled with
# nasm and run on Debian's dosbox without a display, write what the
# hardware holds; the dumps go to tests/machine/data/video_oracle/.
# Needs the "oracle" packages (scripts/deps.sh oracle) and a configured
# release build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh oracle
cmake --build --preset release --target video_oracle -j 6 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
./build/release/video_oracle "$work"
out=tests/machine/data/video_oracle
mkdir -p "$out"
while read -r name machine; do
  nasm -f bin "$work/$name.asm" -o "$work/CASE.COM"
  rm -f "$work/OUT.BIN"
  cat > "$work/dosbox.conf" <<CONF
[dosbox]
machine=$machine
memsize=4
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" \
    -c "mount c $work" -c "c:" -c "CASE.COM" -c "exit" >"$work/dosbox.log" 2>&1
  if [ ! -s "$work/OUT.BIN" ]; then
    echo "video_oracle.sh: $name wrote no dump (see dosbox's output below)" >&2
    cat "$work/dosbox.log" >&2
    exit 1
  fi
  cp "$work/OUT.BIN" "$out/$name.bin"
  echo "$name: $(stat -c %s "$out/$name.bin") bytes"
done < "$work/cases.txt"
