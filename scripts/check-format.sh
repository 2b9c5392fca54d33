#!/usr/bin/env bash
# Fails, naming the files, unless every C++ source of the project follows .clang-format.
# --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
  esac
done

if ! command -v clang-format > /dev/null; then
  echo "clang-format is not installed (scripts/install-deps.sh --tests installs it)" >&2
  exit 1
fi

# The tracked sources and the new ones, or every source when this is not a git checkout.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h' |
    sort -u)
else
  mapfile -t files < <(find src tests tools bench -name '*.cpp' -o -name '*.h' 2> /dev/null | sort)
fi

if [ "$fix" -eq 1 ]; then
  for f in "${files[@]}"; do [ -f "$f" ] && clang-format -i "$f"; done
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run -Werror "$f" > /dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -ne 0 ]; then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#files[@]} sources formatted as .clang-format says"
