#!/usr/bin/env bash
# Benchmark of the shipped examples: runs every examples/*.m (or the ones named) once with the
# built simulator, each in a scratch copy under <build>/bench, and prints per example the node
# count, the number of operating points solved, the Newton iterations and the wall time per
# operating point. A benchmark to watch over time, not a test: it fails no build.
#
# Usage:    bench/run-examples.sh [-b build-dir] [example ...]
#           (default build directory: build/release, as scripts/run-example.sh builds it)
#
# The counts come from PETSc's converged-reason lines, which "DisplayPETSCResiduals=1" switches
# on: one line per nonlinear solve ("Nonlinear solve converged due to ... iterations N"), so an
# operating point is one nonlinear solve (photon recycling repeats it and counts each pass). The
# time per point is the solution type's own time ("simulation finished! (t s)") over that count,
# without the start-up, the meshing and the writing of the results.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build/release
if [ "${1:-}" = "-b" ]; then
  build=$2
  shift 2
fi
case "$build" in /*) ;; *) build="$root/$build" ;; esac
binary="$build/bin/kelvor3"
[ -x "$binary" ] || { echo "no simulator at $binary; build it first (scripts/run-example.sh does)" >&2; exit 2; }

if [ $# -gt 0 ]; then
  examples=("$@")
else
  examples=()
  for file in examples/*.m; do examples+=("$(basename "$file" .m)"); done
fi

# OpenMPI refuses to start as root unless told; a normal user needs nothing.
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OPENBLAS_NUM_THREADS=1

printf '%-22s %8s %8s %8s %10s %12s  %s\n' example nodes points newton newton/pt "s/point" outcome
for example in "${examples[@]}"; do
  settings="examples/$example.m"
  if [ ! -f "$settings" ]; then
    printf '%-22s %s\n' "$example" "no such example ($settings)"
    continue
  fi
  work="$build/bench/$example"
  rm -rf "$work"
  mkdir -p "$work"
  # The example and the input files beside it that share its name.
  cp "examples/$example".* "$work/"
  log="$work/output.txt"
  start=$(date +%s.%N)
  set +e
  (cd "$work" && "$binary" "settingsfile='$example.m'" "DisplayPETSCResiduals=1" >"$log" 2>&1)
  status=$?
  set -e
  end=$(date +%s.%N)

  nodes=$(sed -n 's/.*mesh size = \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  points=$(grep -c 'Nonlinear .*solve converged due to' "$log" || true)
  newton=$(sed -n 's/.*Nonlinear .*solve converged due to .* iterations \([0-9]*\).*/\1/p' "$log" |
           awk '{ s += $1 } END { print s + 0 }')
  solveTime=$(sed -n 's/^simulation finished! (\(.*\) s)$/\1/p' "$log" | tail -n 1)
  [ -n "$solveTime" ] || solveTime=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ "$status" -eq 0 ]; then
    outcome="ok"
  else
    outcome="status $status: $(grep -m 1 '^Error: ' "$log" | cut -c 8- || true)"
  fi
  awk -v e="$example" -v n="${nodes:--}" -v p="$points" -v it="$newton" -v t="$solveTime" -v o="$outcome" 'BEGIN {
    perPoint = p > 0 ? sprintf("%.4g", t / p) : "-"
    itPerPoint = p > 0 ? sprintf("%.3g", it / p) : "-"
    printf "%-22s %8s %8d %8d %10s %12s  %s\n", e, n, p, it, itPerPoint, perPoint, o
  }'
done
