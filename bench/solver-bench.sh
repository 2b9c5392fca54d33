#!/usr/bin/env bash
# Benchmark of the electrical solver: runs the built simulator on a set of cases (the shipped
# examples, some at larger meshes), each once in a scratch copy under <build>/bench/solver, and
# prints one row per case with the mesh size, the Newton and Krylov iteration counts and the cost
# of one residual, one Jacobian and one linear solve; then, per model and dimension, how the total
# solve time grows with the mesh. A benchmark to watch over time, not a test: it fails no build.
#
# Usage:    bench/solver-bench.sh [-b build-dir] [-r runs] [case ...]
#           (default build directory: build/release; default cases: all but the opt-in ones)
#           bench/solver-bench.sh -l      lists the cases
#           -r N runs each case N times and reports the run with the shortest solve (default 1):
#           on a shared machine the others' load only ever adds time
# Exit status 0 when every case ran, 1 when one failed (its row says why), 2 on a usage error.
#
# Every case runs as
#   kelvor3 "settingsfile='X.m'" -snes_converged_reason -ksp_converged_reason -snes_view -log_view
# (and -ksp_view_mat binary:jacobian.bin for the detailed 1-D cases), one process at a time on one
# BLAS thread. What the columns are and where they come from:
#   nodes        the console line "meshing domain finished, mesh size = N"
#   unknowns     the largest "rows=" of -snes_view (the linear system of one Newton step)
#   points       operating points: the runs of nonlinear solves between two lines of the
#                program's own console output (a search prints a line per trial, a sweep per
#                step), so one point is a solve from its neighbour, or a start from the physics
#                guess with its continuation steps
#   solves       nonlinear solves (one "Nonlinear solve ..." line each)
#   init pts, it/pt
#                the initialisation phase: the points solved from the guess built from the physics
#                (the first solve of a curve, its continuation steps and the final solve), and
#                their Newton iterations per point. A point counts here when it took several
#                nonlinear solves (continuation steps, the polish after a relative stop, a redo
#                with a direct factorisation or from the physics guess after a failed neighbour
#                start), or when its one solve ran with the Newton iteration limit of the run's
#                first solve, which always starts from the physics guess: the solver gives such
#                starts a larger limit than the points it starts from a neighbour (-snes_view
#                prints the limit of every solve)
#   nbr pts, it/pt, max
#                the points solved from their neighbour: count, mean and largest Newton iterations
#   unconv       points whose last solve did not converge / all nonlinear solves that did not
#                converge (continuation steps stop at their small iteration limit by design)
#   warn         the program's "electrical solver didn't converge" lines
#   kry/it       Krylov iterations per Newton step ("Linear solve ... iterations N" lines over their
#                count; 1 for a direct factorisation)
#   ms/res, ms/jac, ms/ksp
#                -log_view: time (max) over count of SNESFunctionEval, SNESJacobianEval, KSPSolve
#   ms/it        one Newton iteration: the time of all residuals, Jacobians and linear solves over
#                the Newton iterations
#   dgbsv, ratio the detailed 1-D cases: the banded LU reference (bench/BandedReference.cpp, the
#                target kelvor3-banded-reference) on the last Jacobian of the run, in ms, and
#                ms/it over it (target: at most 5)
#   solve s      SNESSolve time less the MatView time (the views and dumps asked for above)
# Below the table, per case with a direct factorisation, the counts of MatLUFactorNum,
# MatLUFactorSym and MatGetOrdering, the time of one numeric factorisation and the share of all of
# them in `solve s` (target: at most 30 % on the 2-D cross-section of about 6,000 nodes).
# Below the table, per model and dimension, the cost exponent
#   log(solve s of the largest mesh / solve s of the smallest) / log(node ratio)
# (targets: at most 1 in 1-D, at most 1.3 in 3-D), and the same for ms/it, for the detailed 1-D cell
# also from its mesh of about 1,000 nodes (target: at most 1.05 from there to 16,000 nodes).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)

# Case table: name | example | model label | settings appended to the scratch copy (";"-separated
# lines) | default (1) or opt-in (0).
#   The detailed 1-D mesh: the skins keep the example's own meshes; the bulk between them takes
#   Bulk.Mesh.Quality = 'user' with a uniform step dzmin = dzmax (um). Step 0.5 um gives 416 nodes
#   (the example's own 'coarse' mesh has about 100); 0.19 um gives about 1000, 0.045 um about 4000,
#   0.027 um about 6600 and 0.0112 um about 16,000 (the last three below the recommended range of
#   dzmax, which only warns).
#   The 2-D cross-section: the example's 'standard' mesh and a user mesh of about 6,000 nodes.
#   The 3-D unit cell: 'coarse' (the example), 'standard' (4.7x the nodes), the 'standard' depth
#   steps with a finer lateral mesh of 50,336 nodes (the size of the 60 s target) and a user mesh
#   between 'standard' and 'fine' of 15.6x the nodes of 'coarse', opt-in because it runs over five
#   minutes.
pn1d_user="Bulk.Mesh.Quality = 'user';Bulk.Mesh.inflation = 2.83;Bulk.Mesh.resolution = 25"
cases=(
  "DetailedPn1D|DetailedPn1D|detailed 1-D||1"
  "DetailedPn1D-1000|DetailedPn1D|detailed 1-D|$pn1d_user;Bulk.Mesh.dzmin = 0.19;Bulk.Mesh.dzmax = 0.19|1"
  "DetailedPn1D-4000|DetailedPn1D|detailed 1-D|$pn1d_user;Bulk.Mesh.dzmin = 0.045;Bulk.Mesh.dzmax = 0.045|1"
  "DetailedPn1D-6700|DetailedPn1D|detailed 1-D|$pn1d_user;Bulk.Mesh.dzmin = 0.027;Bulk.Mesh.dzmax = 0.027|1"
  "DetailedPn1D-16000|DetailedPn1D|detailed 1-D|$pn1d_user;Bulk.Mesh.dzmin = 0.0112;Bulk.Mesh.dzmax = 0.0112|1"
  "LightJV1D|LightJV1D|QN 1-D||1"
  "BulkDarkJV1D|BulkDarkJV1D|QN 1-D||1"
  "LocalRearContact2D|LocalRearContact2D|QN 2-D||1"
  "LocalRearContact2D-6000|LocalRearContact2D|QN 2-D|Bulk.Mesh.Quality = 'user';Bulk.Mesh.dzmin = 0.15;Bulk.Mesh.dzmax = 2.6;Bulk.Mesh.dxmin = 1.6;Bulk.Mesh.dxmax = 9;Bulk.Mesh.inflation = 2.2;Bulk.Mesh.resolution = 12|1"
  "PointContacts3D|PointContacts3D|QN 3-D||1"
  "PointContacts3D-standard|PointContacts3D|QN 3-D|Bulk.Mesh.Quality = 'standard'|1"
  "PointContacts3D-50k|PointContacts3D|QN 3-D|Bulk.Mesh.Quality = 'user';Bulk.Mesh.dzmin = 0.6;Bulk.Mesh.dzmax = 10;Bulk.Mesh.dxmin = 3.6;Bulk.Mesh.dxmax = 12;Bulk.Mesh.dymin = 3.6;Bulk.Mesh.dymax = 12;Bulk.Mesh.inflation = 3.2;Bulk.Mesh.resolution = 5|1"
  "PointContacts3D-x16|PointContacts3D|QN 3-D|Bulk.Mesh.Quality = 'user';Bulk.Mesh.dzmin = 0.35;Bulk.Mesh.dzmax = 6;Bulk.Mesh.dxmin = 2.7;Bulk.Mesh.dxmax = 7.3;Bulk.Mesh.dymin = 2.7;Bulk.Mesh.dymax = 7.3;Bulk.Mesh.inflation = 2.7;Bulk.Mesh.resolution = 7|0"
)

usage() {
  echo "usage: bench/solver-bench.sh [-b build-dir] [-r runs] [-l] [case ...]" >&2
  exit 2
}

build=build/release
runs=1
while [ $# -gt 0 ]; do
  case "$1" in
    -b) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    -r) [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
    -l)
      for entry in "${cases[@]}"; do
        IFS='|' read -r name example label extra default <<< "$entry"
        printf '%-26s %-20s %-14s %s\n' "$name" "$example.m" "$label" "$([ "$default" = 1 ] || echo "(opt-in)")"
      done
      exit 0 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) break ;;
  esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
binary="$build/bin/kelvor3"
reference="$build/bin/kelvor3-banded-reference"
[ -x "$binary" ] || { echo "no simulator at $binary; build it first (scripts/run-example.sh does)" >&2; exit 2; }

selected=()
if [ $# -gt 0 ]; then
  selected=("$@")
else
  for entry in "${cases[@]}"; do
    IFS='|' read -r name example label extra default <<< "$entry"
    [ "$default" = 1 ] && selected+=("$name")
  done
fi

# OpenMPI refuses to start as root unless told; a normal user needs nothing.
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OPENBLAS_NUM_THREADS=1

petscOptions=(-snes_converged_reason -ksp_converged_reason -snes_view -log_view)
revision=$(git -C "$root" rev-parse --short HEAD 2> /dev/null || echo unknown)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2> /dev/null)" ]; then revision="$revision+changes"; fi
echo "solver benchmark, $(date '+%Y-%m-%d %H:%M:%S %Z'), $(uname -n), nproc $(nproc), source $revision"
# The build folder relative to the checkout: a recorded run names no folder of one machine.
echo "build ${build#"$root"/}; one run at a time, one process, OPENBLAS_NUM_THREADS=1; the shortest of $runs run(s) per case"
echo "kelvor3 \"settingsfile='X.m'\" ${petscOptions[*]} [-ksp_view_mat binary:jacobian.bin]"
echo

# Reads one run's output and prints "key=value" lines (see the column list above).
analyse() {
  awk '
    function close_point() { if (open) { open = 0; ++points } }
    /WIDEN YOUR WINDOW|PETSc Performance Summary/ { logview = 1 }
    logview {
      if ($1 ~ /^(SNESSolve|SNESFunctionEval|SNESJacobianEval|KSPSolve|MatView|MatLUFactorNum|MatLUFactorSym|MatGetOrdering)$/ && $2 ~ /^[0-9]+$/) {
        count[$1] += $2; seconds[$1] += $4
      }
      next
    }
    /meshing domain finished, mesh size = / {
      line = $0; sub(/.*mesh size = /, "", line); sub(/[^0-9].*/, "", line); nodes = line
    }
    /[Ee]lectrical solver didn.t converge/ { ++warnings }
    /^Nonlinear solve (converged|did not converge) due to / {
      ++solves
      if (!open) { open = 1; first[points + 1] = solves }
      point[solves] = points + 1
      newton[solves] = $NF + 0
      failed[solves] = ($0 ~ /did not converge/)
      limitPending = 1
      next
    }
    limitPending && /^ +maximum iterations=[0-9]+, maximum function evaluations=/ {
      line = $0; sub(/.*maximum iterations=/, "", line); sub(/,.*/, "", line)
      limit[solves] = line + 0; limitPending = 0
      next
    }
    /^ *Linear solve (converged|did not converge) due to / { ++linear; krylov += $NF; next }
    /rows=[0-9]+/ {
      line = $0; sub(/.*rows=/, "", line); sub(/[^0-9].*/, "", line)
      if (line + 0 > unknowns) unknowns = line + 0
      next
    }
    # Any other line at the left margin is the program talking: it ends the present point.
    /^[^ \t]/ && !/^SNES Object:/ { close_point() }
    END {
      close_point()
      for (s = 1; s <= solves; ++s) {
        p = point[s]; size[p] += 1; its[p] += newton[s]; last[p] = s; total += newton[s]
        if (failed[s]) ++failedSolves
      }
      for (p = 1; p <= points; ++p) {
        init = size[p] > 1 || limit[first[p]] == limit[1]
        if (init) { ++initPoints; initIts += its[p] }
        else {
          ++nbrPoints; nbrIts += its[p]
          if (its[p] > nbrMax) nbrMax = its[p]
        }
        if (failed[last[p]]) ++failedPoints
      }
      printf "nodes=%s\nunknowns=%s\npoints=%d\nsolves=%d\nnewton=%d\n", nodes, unknowns, points, solves, total
      printf "initPoints=%d\ninitIts=%d\nnbrPoints=%d\nnbrIts=%d\nnbrMax=%d\n", initPoints, initIts, nbrPoints, nbrIts, nbrMax
      printf "failedPoints=%d\nfailedSolves=%d\nwarnings=%d\nlinear=%d\nkrylov=%d\n", failedPoints, failedSolves, warnings, linear, krylov
      split("SNESSolve SNESFunctionEval SNESJacobianEval KSPSolve MatView MatLUFactorNum MatLUFactorSym MatGetOrdering", events, " ")
      for (e = 1; e <= 8; ++e) printf "count_%s=%d\nseconds_%s=%.6g\n", events[e], count[events[e]], events[e], seconds[events[e]]
    }
  ' "$1"
}

header() {
  printf '%-26s %-13s %7s %8s %6s %6s %5s %6s %5s %6s %4s %7s %4s %6s %7s %7s %7s %7s %7s %6s %8s  %s\n' \
    case model nodes unknowns points solves "init" "it/pt" nbr "it/pt" max unconv warn "kry/it" \
    ms/res ms/jac ms/ksp ms/it dgbsv ratio "solve s" outcome
}

summaries=()
factorisations=()
failures=0
header
for name in "${selected[@]}"; do
  entry=""
  for candidate in "${cases[@]}"; do
    [ "${candidate%%|*}" = "$name" ] && entry=$candidate
  done
  if [ -z "$entry" ]; then
    printf '%-26s no such case (bench/solver-bench.sh -l lists them)\n' "$name"
    failures=1
    continue
  fi
  IFS='|' read -r name example label extra default <<< "$entry"
  settings="$root/examples/$example.m"
  work="$build/bench/solver/$name"
  rm -rf "$work"
  if ! mkdir -p "$work" || ! cp "$settings" "$work/"; then
    printf '%-26s cannot prepare %s from %s\n' "$name" "$work" "$settings"
    failures=1
    continue
  fi
  if [ -n "$extra" ]; then
    { echo; echo "% solver benchmark case $name"; tr ';' '\n' <<< "$extra" | sed 's/^ *//; s/$/;/'; } >> "$work/$example.m"
  fi
  options=("${petscOptions[@]}")
  banded=0
  if [ "$label" = "detailed 1-D" ]; then
    banded=1
    options+=(-ksp_view_mat binary:jacobian.bin)
  fi
  log="$work/output.txt"
  (cd "$work" && "$binary" "settingsfile='$example.m'" "${options[@]}" > "$log" 2>&1)
  status=$?
  # Further runs replace the kept one when they solve in less time (the Jacobian file too).
  for ((run = 2; run <= runs && status == 0; ++run)); do
    mkdir -p "$work/again" && cp "$work/$example.m" "$work/again/" || break
    (cd "$work/again" && "$binary" "settingsfile='$example.m'" "${options[@]}" > output.txt 2>&1) || break
    kept=$(awk '$1 == "SNESSolve" && $2 ~ /^[0-9]+$/ { t += $4 } END { print t + 0 }' "$log")
    again=$(awk '$1 == "SNESSolve" && $2 ~ /^[0-9]+$/ { t += $4 } END { print t + 0 }' "$work/again/output.txt")
    if awk -v a="$again" -v k="$kept" 'BEGIN { exit !(a < k) }'; then
      mv "$work/again/output.txt" "$log"
      [ ! -f "$work/again/jacobian.bin" ] || mv "$work/again/jacobian.bin" "$work/jacobian.bin"
    fi
    rm -rf "$work/again"
  done

  declare -A r=()
  while IFS='=' read -r key value; do r[$key]=$value; done < <(analyse "$log")

  outcome="ok"
  moreErrors=""
  if [ "$status" -ne 0 ]; then
    firstError=$(grep -m 1 '^Error: ' "$log" | cut -c 8-)
    [ -n "$firstError" ] || firstError="no error message; the output ends with: $(grep -v '^ *$' "$log" | tail -n 1)"
    outcome="status $status: $firstError"
    moreErrors=$(grep '^Error: ' "$log" | sed -n '2,6p')
    failures=1
  fi
  dgbsv=""
  if [ "$banded" -eq 1 ] && [ "$status" -eq 0 ]; then
    if [ ! -x "$reference" ]; then
      outcome="$outcome; no $reference (built with KELVOR_BUILD_BENCH=ON)"
    elif line=$("$reference" "$work/jacobian.bin" 2>&1); then
      echo "$line" > "$work/banded-reference.txt"
      dgbsv=$(sed -n 's/.* ms=\([^ ]*\).*/\1/p' <<< "$line")
      ordering=$(sed -n 's/.* ordering=\([^ ]*\) kl=\([0-9]*\) ku=\([0-9]*\).*/\1 kl=\2 ku=\3/p' <<< "$line")
      outcome="$outcome (band: $ordering)"
    else
      outcome="$outcome; banded reference failed: $line"
      failures=1
    fi
  fi

  row=$(awk -v name="$name" -v example="$example" -v label="$label" -v nodes="${r[nodes]:-}" -v unknowns="${r[unknowns]:-}" \
      -v points="${r[points]:-0}" -v solves="${r[solves]:-0}" -v newton="${r[newton]:-0}" \
      -v ip="${r[initPoints]:-0}" -v ii="${r[initIts]:-0}" -v np="${r[nbrPoints]:-0}" -v ni="${r[nbrIts]:-0}" \
      -v nmax="${r[nbrMax]:-0}" -v fp="${r[failedPoints]:-0}" -v fs="${r[failedSolves]:-0}" -v warn="${r[warnings]:-0}" \
      -v linear="${r[linear]:-0}" -v krylov="${r[krylov]:-0}" \
      -v cf="${r[count_SNESFunctionEval]:-0}" -v tf="${r[seconds_SNESFunctionEval]:-0}" \
      -v cj="${r[count_SNESJacobianEval]:-0}" -v tj="${r[seconds_SNESJacobianEval]:-0}" \
      -v ck="${r[count_KSPSolve]:-0}" -v tk="${r[seconds_KSPSolve]:-0}" \
      -v ts="${r[seconds_SNESSolve]:-0}" -v tv="${r[seconds_MatView]:-0}" -v dgbsv="$dgbsv" -v outcome="$outcome" '
    function ms(t, c) { return c > 0 ? sprintf("%.3g", 1000 * t / c) : "-" }
    function mean(a, b) { return b > 0 ? sprintf("%.3g", a / b) : "-" }
    function or_dash(text) { return text == "" ? "-" : text }
    BEGIN {
      gsub(/\t/, " ", outcome)
      perIt = newton > 0 ? 1000 * (tf + tj + tk) / newton : 0
      solveTime = ts - tv
      ratio = (dgbsv != "" && dgbsv > 0 && perIt > 0) ? sprintf("%.3g", perIt / dgbsv) : "-"
      printf "%-26s %-13s %7s %8s %6d %6d %5d %6s %5d %6s %4s %7s %4d %6s %7s %7s %7s %7s %7s %6s %8s  %s",
        name, label, or_dash(nodes), or_dash(unknowns), points, solves,
        ip, mean(ii, ip), np, mean(ni, np), (np > 0 ? nmax : "-"), (fp "/" fs), warn, mean(krylov, linear),
        ms(tf, cf), ms(tj, cj), ms(tk, ck), (perIt > 0 ? sprintf("%.3g", perIt) : "-"),
        or_dash(dgbsv), ratio, (ts > 0 ? sprintf("%.4g", solveTime) : "-"), outcome
      # After a tab, for the cost exponents: example, model, nodes, solve time, time per iteration.
      printf "\t%s\t%s\t%s\t%.9g\t%.9g\n", example, label, nodes, solveTime, perIt
    }')
  printf '%s\n' "${row%%$'\t'*}"
  [ -z "$moreErrors" ] || sed 's/^/    /' <<< "$moreErrors"
  if [ "$status" -eq 0 ] && [ -n "${r[nodes]:-}" ]; then summaries+=("${row#*$'\t'}"); fi
  if [ "$status" -eq 0 ] && [ "${r[count_MatLUFactorNum]:-0}" -gt 0 ]; then
    factorisations+=("$(awk -v name="$name" -v label="$label" -v nodes="${r[nodes]:-}" \
      -v cn="${r[count_MatLUFactorNum]:-0}" -v tn="${r[seconds_MatLUFactorNum]:-0}" \
      -v cs="${r[count_MatLUFactorSym]:-0}" -v co="${r[count_MatGetOrdering]:-0}" \
      -v ts="${r[seconds_SNESSolve]:-0}" -v tv="${r[seconds_MatView]:-0}" 'BEGIN {
        solve = ts - tv
        target = label ~ /2-D/ ? " (target for the 2-D cross-section: at most 30 %)" : ""
        printf "factorisation %-26s %6s nodes: %d numeric (%.3g ms each), %d symbolic, %d orderings; %.1f %% of the solve%s",
          name, nodes, cn, 1000 * tn / cn, cs, co, (solve > 0 ? 100 * tn / solve : 0), target
      }')")
  fi
  unset r
done

# The direct factorisations: how many of each step (a symbolic factorisation and an ordering per
# solver means they are reused while the pattern stays) and their share of the solve.
if [ ${#factorisations[@]} -gt 0 ]; then
  echo
  printf '%s\n' "${factorisations[@]}"
fi

# Cost exponents, per model and dimension, between its smallest and its largest mesh that ran.
if [ ${#summaries[@]} -gt 0 ]; then
  echo
  printf '%s\n' "${summaries[@]}" | awk -F '\t' '
    {
      key = $1 " (" $2 ")"; n = $3 + 0
      if (!(key in seen)) {
        seen[key] = 1; order[++keys] = key; model[key] = $2
        smallN[key] = n; smallT[key] = $4; smallI[key] = $5
        largeN[key] = n; largeT[key] = $4; largeI[key] = $5
      }
      if (n < smallN[key]) { smallN[key] = n; smallT[key] = $4; smallI[key] = $5 }
      if (n > largeN[key]) { largeN[key] = n; largeT[key] = $4; largeI[key] = $5 }
      # The smallest mesh of about 1,000 nodes or more, where the per-iteration target starts.
      if (n >= 900 && (!(key in thousandN) || n < thousandN[key])) { thousandN[key] = n; thousandI[key] = $5 }
    }
    function exponent(a, b, factor) { return (a > 0 && b > 0) ? sprintf("%.2f", log(b / a) / log(factor)) : "-" }
    END {
      for (k = 1; k <= keys; ++k) {
        key = order[k]
        target = model[key] ~ /1-D/ ? "at most 1" : (model[key] ~ /3-D/ ? "at most 1.3" : "none set")
        perItTarget = ""
        if (model[key] ~ /detailed 1-D/ && (key in thousandN) && largeN[key] > thousandN[key]) {
          perItTarget = sprintf(", from %d nodes %s (target at most 1.05)", thousandN[key],
                                exponent(thousandI[key], largeI[key], largeN[key] / thousandN[key]))
        }
        if (largeN[key] <= smallN[key]) {
          printf "cost exponent %-34s one mesh size only (%d nodes)\n", key, smallN[key]
          continue
        }
        factor = largeN[key] / smallN[key]
        printf "cost exponent %-34s %d -> %d nodes (x%.3g): solve %.4g -> %.4g s, exponent %s (target %s); per Newton iteration %s%s\n",
          key, smallN[key], largeN[key], factor, smallT[key], largeT[key],
          exponent(smallT[key], largeT[key], factor), target, exponent(smallI[key], largeI[key], factor), perItTarget
      }
    }'
fi
exit "$failures"
