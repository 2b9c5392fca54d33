#!/usr/bin/env bash
# Benchmark of the detailed skin solves behind a light JV curve whose front emitter is coupled in
# full into a quasi-neutral bulk: runs the built simulator on the coupled cells that the build
# configures from tests/data/CoupledEmitterDepth.m.in (137 user steps, 0.685 to 0.005 V), each
# once in a scratch copy under <build>/bench/skin-coupling, with PETSc's -snes_converged_reason,
# and prints per case where the Newton iterations go. A benchmark to watch over time, not a test:
# it fails no build (the same cells are held to their figures by the coupling.CoupledEmitter*
# tests).
#
# Usage:    bench/skin-coupling.sh [-b build-dir] [case ...]
#           (default build directory: build/release; default cases: the full-coupling ones)
# Exit status 0 when every case ran, 1 when one failed (its row says why), 2 on a usage error.
#
# Columns:
#   rows, points  the tables' rows ("initializing full coupling" opens three, each "adding QFP
#                 row" one; three points each) and the points added to rows ("adding full
#                 coupling point"): every point is a skin solve under the generation and one
#                 without it
#   skin solves   2 (3 rows + points), the detailed skin solves of the tables
#   fresh         nonlinear solves that ran as the first step of a start from the guess built
#                 from the physics (a solve of at least 40 iterations followed by the run of
#                 continuation steps that such a start makes); a skin solve started from the
#                 solution before it takes a handful
#   solves, its   all nonlinear solves and Newton iterations of the run, bulk and skins
#   its/skin      Newton iterations per skin solve (all iterations over the skin solves)
#   wall s        the run's own "Total elapsed time"
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)

build=build/release
if [ "${1:-}" = "-b" ]; then
  [ $# -ge 2 ] || { echo "usage: bench/skin-coupling.sh [-b build-dir] [case ...]" >&2; exit 2; }
  build=$2
  shift 2
fi
case "$build" in /*) ;; *) build="$root/$build" ;; esac
settingsDir="$build/tests/coupled/settings"
if [ ! -x "$build/bin/kelvor3" ] || [ ! -d "$settingsDir" ]; then
  echo "no simulator or no configured coupled cells in $build; build it first" >&2
  exit 2
fi

selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=(CoupledEmitterFull080 CoupledEmitterFull095 CoupledEmitterFull150)

if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OPENBLAS_NUM_THREADS=1

revision=$(git -C "$root" rev-parse --short HEAD 2> /dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2> /dev/null)" ]; then revision="$revision+changes"; fi
echo "Detailed skin solves of full-coupling curves, $(date '+%Y-%m-%d %H:%M:%S %Z'), $(uname -n), source $revision"
printf '%-24s %5s %6s %11s %6s %7s %8s %9s %7s  %s\n' case rows points "skin solves" fresh solves its its/skin "wall s" outcome

failures=0
for name in "${selected[@]}"; do
  file="$settingsDir/$name.m"
  if [ ! -f "$file" ]; then
    printf '%-24s no settings at %s\n' "$name" "$file"
    failures=1
    continue
  fi
  work="$build/bench/skin-coupling/$name"
  rm -rf "$work"
  mkdir -p "$work" && cp "$file" "$work/" || { printf '%-24s cannot prepare %s\n' "$name" "$work"; failures=1; continue; }
  log="$work/output.txt"
  outcome="ok"
  if ! (cd "$work" && "$build/bin/kelvor3" "settingsfile='$name.m'" -snes_converged_reason > "$log" 2>&1); then
    outcome="failed: $(grep -m 1 '^Error: ' "$log" | cut -c 8-)"
    failures=1
  fi
  awk -v name="$name" -v outcome="$outcome" '
    /^initializing full coupling/ { rows += 3; next }
    /^adding QFP row/ { ++rows; next }
    /^adding full coupling point/ { ++points; next }
    /^all finished! Total elapsed time: / { wall = $(NF - 1) }
    /^Nonlinear solve (converged|did not converge) due to / {
      n = $NF + 0; its += n; ++solves
      # A start from the physics guess: a long first solve, then continuation steps of few.
      if (pending && n <= 3) { ++fresh; pending = 0 } else pending = (n >= 40)
    }
    END {
      skin = 2 * (3 * rows + points)
      printf "%-24s %5d %6d %11d %6d %7d %8d %9s %7s  %s\n", name, rows, points, skin, fresh, solves, its,
        (skin > 0 ? sprintf("%.1f", its / skin) : "-"), (wall == "" ? "-" : wall), outcome
    }' "$log"
done
exit "$failures"
