#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, with warnings as errors: first the
# optimised build that users make (Release, -O3, whose optimiser warns where -O2 does not), then a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. --no-sanitizers skips the second.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizers=1
for arg in "$@"; do
  case "$arg" in
    --no-sanitizers) sanitizers=0 ;;
    *) echo "usage: scripts/test.sh [--no-sanitizers]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh --tests
jobs=$(nproc)

run() {
  local dir=$1 type=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DKELVOR_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1800
}

run build/release Release
if [ "$sanitizers" -eq 1 ]; then
  run build/sanitize RelWithDebInfo -DKELVOR_SANITIZE=ON
fi
echo "All tests passed."
