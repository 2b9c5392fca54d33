#!/usr/bin/env bash
# Benchmark of where a light JV curve with user-defined steps spends its Newton iterations: runs
# the built simulator on the cases below, each once in a scratch copy under
# <build>/bench/newton-phases, with PETSc's -snes_converged_reason, and prints per case the
# iterations of each phase. A benchmark to watch over time, not a test: it fails no build
# (tests/simulation/UserStepNewtonIterationsTest.cpp holds the same bounds on one case).
#
# Usage:    bench/newton-phases.sh [-b build-dir] [case ...]
#           (default build directory: build/release; default cases: all)
#           bench/newton-phases.sh -l      lists the cases
# Exit status 0 when every case ran, 1 when one failed (its row says why), 2 on a usage error.
#
# The phases, from the program's own progress lines ("solving at Vterm = ...", "iterating to
# find ...") and the "Nonlinear solve ... iterations N" line of every nonlinear solve:
#   steps        the user steps solved (one "solving at Vterm" line each), and the last one
#   init         the first step: the guess built from the physics, its continuation steps and the
#                final solve (the initialisation phase)
#   nbr it/pt, max
#                the other steps, each started from its solved neighbour: Newton iterations per
#                step and the largest (targets: at most 5 and 8)
#   Voc, Vterm, MPP
#                the open-circuit search, the short-circuit point at 0 V (when no step is at
#                0 V) and the maximum-power search after the curve, each from the nearest solved
#                step: all Newton iterations of the search (target: at most 30 each)
#   total        all Newton iterations of the run (target for the first two cases: at most 1300)
#   solves       nonlinear solves
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)

# Case table: name | settings file (from the repository root) | command-line assignments
# (";"-separated). [0.65:-0.005:0.005] adds the steps up one by one and ends at 0.01 V (129 steps:
# the rounding of the additions misses 0.005); lin[0.65 0.005 130] reaches 0.005 V.
cases=(
  "DetailedPn1D-5mV|examples/DetailedPn1D.m|Solver.JVCurve.VtermStepSize='user';Solver.JVCurve.VtermUserSteps=[0.65:-0.005:0.005]"
  "DetailedPn1D-5mV-lin|examples/DetailedPn1D.m|Solver.JVCurve.VtermStepSize='user';Solver.JVCurve.VtermUserSteps=lin[0.65 0.005 130]"
  "LightJV1D-5mV|examples/LightJV1D.m|Solver.JVCurve.VtermStepSize='user';Solver.JVCurve.VtermUserSteps=lin[0.7 0.005 140]"
  "LocalContact2D-near-0V|tests/data/LocalContact2D.m|Solver.JVCurve.VtermUserSteps=[0.03 0.02 0.01 0 -0.01]"
)

usage() {
  echo "usage: bench/newton-phases.sh [-b build-dir] [-l] [case ...]" >&2
  exit 2
}

build=build/release
while [ $# -gt 0 ]; do
  case "$1" in
    -b) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    -l)
      for entry in "${cases[@]}"; do
        IFS='|' read -r name file extra <<< "$entry"
        printf '%-24s %-30s %s\n' "$name" "$file" "$extra"
      done
      exit 0 ;;
    -h|--help|-*) usage ;;
    *) break ;;
  esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
binary="$build/bin/kelvor3"
[ -x "$binary" ] || { echo "no simulator at $binary; build it first (scripts/run-example.sh does)" >&2; exit 2; }

selected=()
if [ $# -gt 0 ]; then
  selected=("$@")
else
  for entry in "${cases[@]}"; do selected+=("${entry%%|*}"); done
fi

# OpenMPI refuses to start as root unless told; a normal user needs nothing.
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OPENBLAS_NUM_THREADS=1

revision=$(git -C "$root" rev-parse --short HEAD 2> /dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2> /dev/null)" ]; then revision="$revision+changes"; fi
echo "Newton iterations per phase, $(date '+%Y-%m-%d %H:%M:%S %Z'), $(uname -n), source $revision"
echo "kelvor3 \"settingsfile='X.m'\" <assignments> -snes_converged_reason"
echo
printf '%-24s %6s %8s %6s %6s %4s %6s %6s %6s %6s %6s  %s\n' \
  case steps "last V" init "it/pt" max Voc Vterm MPP total solves outcome

failures=0
for name in "${selected[@]}"; do
  entry=""
  for candidate in "${cases[@]}"; do
    [ "${candidate%%|*}" = "$name" ] && entry=$candidate
  done
  if [ -z "$entry" ]; then
    printf '%-24s no such case (bench/newton-phases.sh -l lists them)\n' "$name"
    failures=1
    continue
  fi
  IFS='|' read -r name file extra <<< "$entry"
  work="$build/bench/newton-phases/$name"
  rm -rf "$work"
  if ! mkdir -p "$work" || ! cp "$root/$file" "$work/"; then
    printf '%-24s cannot prepare %s from %s\n' "$name" "$work" "$file"
    failures=1
    continue
  fi
  settings=$(basename "$file")
  IFS=';' read -r -a assignments <<< "$extra"
  log="$work/output.txt"
  (cd "$work" && "$binary" "settingsfile='$settings'" "${assignments[@]}" -snes_converged_reason > "$log" 2>&1)
  status=$?
  outcome="ok"
  if [ "$status" -ne 0 ]; then
    outcome="status $status: $(grep -m 1 '^Error: ' "$log" | cut -c 8-)"
    failures=1
  fi
  awk -v name="$name" -v outcome="$outcome" '
    /^solving at Vterm = / { phase = "step"; ++steps; last = $5; next }
    /^iterating to find open circuit/ { phase = "Voc"; ran["Voc"] = 1; next }
    /^iterating to find Vterm/ { phase = "Vterm"; ran["Vterm"] = 1; next }
    /^iterating to find maximum power point/ { phase = "MPP"; ran["MPP"] = 1; next }
    /^Nonlinear solve (converged|did not converge) due to / {
      n = $NF + 0; total += n; ++solves
      if (phase == "step") it[steps] += n; else if (phase != "") search[phase] += n
    }
    function or_dash(key) { return (key in ran) ? search[key] + 0 : "-" }
    END {
      for (k = 2; k <= steps; ++k) { sum += it[k]; if (it[k] > largest) largest = it[k] }
      perPoint = steps > 1 ? sprintf("%.2f", sum / (steps - 1)) : "-"
      printf "%-24s %6d %8s %6d %6s %4s %6s %6s %6s %6d %6d  %s\n", name, steps, last, it[1] + 0, perPoint,
        (steps > 1 ? largest : "-"), or_dash("Voc"), or_dash("Vterm"), or_dash("MPP"), total, solves, outcome
    }' "$log"
done
exit "$failures"
