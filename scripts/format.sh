#!/usr/bin/env bash
# Checks (default) or applies (--fix) clang-format on every source folder.
# Hand-aligned tables stay as they are between "// clang-format off" and
# "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."

formatted=(machine frame screen window text files datetime bits devices routines host api cli tests bench tools)

fmt="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$fmt" ]; then
  echo "format.sh: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
# Generated files keep the layout their generator gives them (a test checks
# them against it).
generated=(api/include/qbcall/routines.h)

mapfile -t sources < <(find "${formatted[@]}" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) 2>/dev/null |
  grep -vxF -f <(printf '%s\n' "${generated[@]}") | sort)
if [ "${1:-}" = --fix ]; then
  "$fmt" -i "${sources[@]}"
else
  "$fmt" --dry-run --Werror "${sources[@]}"
fi
