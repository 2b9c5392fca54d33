#!/usr/bin/env bash
# Peak memory per mesh node, by electrical model and dimension, with the default preconditioner:
# the figures behind the mesh admission check (src/model/MeshNodeLimit.cpp). Each case runs one
# example at one mesh size, once, in a scratch copy under <build>/bench-memory, and the process's
# peak resident size (VmHWM) and peak address space (VmPeak) are sampled from /proc while it runs
# (both are peaks, so the last sample is the run's). Per model and dimension the growth per node
# is fitted by least squares over the mesh sizes: the resident figure is what the physical memory
# must hold, the address-space figure what `ulimit -v` must allow. A benchmark to repeat when the
# solver changes, not a test: it fails no build.
#
# Usage:    bench/memory-per-node.sh [-b build-dir] [-l] [case ...]
#           (default build directory: build/release; -l lists the cases)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build/release
# name | example | model and dimension | settings appended (";"-separated lines)
jsc="Solver.SolutionType = 'single JV-point';Solver.SingleJVPoint.Type = 'Jsc'"
pc3d="Bulk.Mesh.Quality = 'user';Bulk.Mesh.inflation = 2.7;Bulk.Mesh.resolution = 5"
pn1d="Bulk.Mesh.Quality = 'user';Bulk.Mesh.inflation = 2.83;Bulk.Mesh.resolution = 25"
qn1d="Bulk.Mesh.Quality = 'user';Bulk.Mesh.inflation = 1;Bulk.Mesh.resolution = 3"
qn2d="Bulk.Mesh.Quality = 'user';Bulk.Mesh.inflation = 1.5;Bulk.Mesh.resolution = 5;Bulk.Mesh.dzmin = 0.1;Bulk.Mesh.dxmin = 0.5"
cases=(
  "qn1d-10k|LightJV1D|quasi-neutral 1-D|$jsc;$qn1d;Bulk.Mesh.dzmin = 0.018;Bulk.Mesh.dzmax = 0.018"
  "qn1d-50k|LightJV1D|quasi-neutral 1-D|$jsc;$qn1d;Bulk.Mesh.dzmin = 0.0036;Bulk.Mesh.dzmax = 0.0036"
  "qn1d-180k|LightJV1D|quasi-neutral 1-D|$jsc;$qn1d;Bulk.Mesh.dzmin = 0.001;Bulk.Mesh.dzmax = 0.001"
  "qn2d-5k|LocalRearContact2D|quasi-neutral 2-D|$jsc;$qn2d;Bulk.Mesh.dzmax = 6;Bulk.Mesh.dxmax = 6"
  "qn2d-20k|LocalRearContact2D|quasi-neutral 2-D|$jsc;$qn2d;Bulk.Mesh.dzmax = 3;Bulk.Mesh.dxmax = 3"
  "qn2d-50k|LocalRearContact2D|quasi-neutral 2-D|$jsc;$qn2d;Bulk.Mesh.dzmax = 1.5;Bulk.Mesh.dxmax = 1.5"
  "qn3d-8k|PointContacts3D|quasi-neutral 3-D|$jsc"
  "qn3d-40k|PointContacts3D|quasi-neutral 3-D|$jsc;Bulk.Mesh.Quality = 'standard'"
  "qn3d-80k|PointContacts3D|quasi-neutral 3-D|$jsc;$pc3d;Bulk.Mesh.dzmin = 0.5;Bulk.Mesh.dzmax = 8;Bulk.Mesh.dxmin = 2.7;Bulk.Mesh.dxmax = 7.3;Bulk.Mesh.dymin = 2.7;Bulk.Mesh.dymax = 7.3"
  "detailed1d-1k|DetailedPn1D|detailed 1-D|$jsc;$pn1d;Bulk.Mesh.dzmin = 0.19;Bulk.Mesh.dzmax = 0.19"
  "detailed1d-4k|DetailedPn1D|detailed 1-D|$jsc;$pn1d;Bulk.Mesh.dzmin = 0.045;Bulk.Mesh.dzmax = 0.045"
  "detailed1d-16k|DetailedPn1D|detailed 1-D|$jsc;$pn1d;Bulk.Mesh.dzmin = 0.011;Bulk.Mesh.dzmax = 0.011"
  "ohmic3d-small|OhmicContactRows3D|ohmic 3-D|meshquality = 1"
  "ohmic3d-medium|OhmicContactRows3D|ohmic 3-D|meshquality = 2"
  "ohmic3d-large|OhmicContactRows3D|ohmic 3-D|meshquality = 3"
  "ohmic3d-xl|OhmicContactRows3D|ohmic 3-D|meshquality = 3;contacts.number = 16;bulk.width = 200"
)

list=0
while [ $# -gt 0 ]; do
  case "$1" in
    -b) build=$2; shift 2 ;;
    -l) list=1; shift ;;
    *) break ;;
  esac
done
if [ "$list" = 1 ]; then
  for entry in "${cases[@]}"; do
    IFS='|' read -r name example label extra <<< "$entry"
    printf '%-16s %-20s %s\n' "$name" "$example.m" "$label"
  done
  exit 0
fi
case "$build" in /*) ;; *) build="$root/$build" ;; esac
binary="$build/bin/kelvor3"
[ -x "$binary" ] || { echo "no simulator at ${binary#"$root"/}; build it first" >&2; exit 2; }

selected=("$@")
if [ ${#selected[@]} -eq 0 ]; then
  for entry in "${cases[@]}"; do selected+=("${entry%%|*}"); done
fi

if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OPENBLAS_NUM_THREADS=1

echo "memory per node, $(date '+%Y-%m-%d %H:%M:%S %Z'), build ${build#"$root"/}, one run at a time"
printf '%-16s %-18s %8s %10s %10s %8s  %s\n' case model nodes "HWM MiB" "peak MiB" "s" outcome
rows=()
for name in "${selected[@]}"; do
  entry=""
  for candidate in "${cases[@]}"; do [ "${candidate%%|*}" = "$name" ] && entry=$candidate; done
  if [ -z "$entry" ]; then
    printf '%-16s no such case (-l lists them)\n' "$name"
    continue
  fi
  IFS='|' read -r name example label extra <<< "$entry"
  work="$build/bench-memory/$name"
  rm -rf "$work"
  mkdir -p "$work"
  cp "examples/$example".* "$work/"
  { echo; tr ';' '\n' <<< "$extra" | sed 's/^ *//; s/$/;/'; } >> "$work/$example.m"
  start=$(date +%s.%N)
  (cd "$work" && exec "$binary" "settingsfile='$example.m'" > output.txt 2>&1) &
  pid=$!
  hwm=0
  peak=0
  while kill -0 "$pid" 2> /dev/null; do
    if read -r h p < <(awk '/^VmHWM/ { h = $2 } /^VmPeak/ { p = $2 } END { print h + 0, p + 0 }' \
      "/proc/$pid/status" 2> /dev/null); then
      [ "$h" -gt "$hwm" ] && hwm=$h
      [ "$p" -gt "$peak" ] && peak=$p
    fi
    sleep 0.05
  done
  set +e
  wait "$pid"
  status=$?
  set -e
  end=$(date +%s.%N)
  nodes=$(sed -n 's/.*mesh size = \([0-9]*\).*/\1/p' "$work/output.txt" | tail -n 1)
  outcome=ok
  [ "$status" -eq 0 ] || outcome="status $status: $(grep -m 1 '^Error: ' "$work/output.txt" | cut -c 8- || true)"
  awk -v n="$name" -v l="$label" -v nodes="${nodes:-0}" -v h="$hwm" -v p="$peak" -v a="$start" -v b="$end" \
    -v o="$outcome" 'BEGIN { printf "%-16s %-18s %8d %10.1f %10.1f %8.1f  %s\n", n, l, nodes, h / 1024, p / 1024, b - a, o }'
  [ "$status" -eq 0 ] && rows+=("$label	${nodes:-0}	$hwm	$peak")
done

# Least-squares slope of the peaks over the node counts, per model and dimension, in KiB per node.
echo
printf '%s\n' "${rows[@]}" | awk -F '\t' '
  NF == 4 {
    k = $1; n[k]++; sx[k] += $2; sh[k] += $3; sp[k] += $4
    sxx[k] += $2 * $2; sxh[k] += $2 * $3; sxp[k] += $2 * $4
  }
  END {
    for (k in n) {
      if (n[k] < 2) { printf "%-18s one mesh size only\n", k; continue }
      d = n[k] * sxx[k] - sx[k] * sx[k]
      if (d <= 0) { printf "%-18s one mesh size only\n", k; continue }
      printf "%-18s resident %6.2f KiB per node, address space %6.2f KiB per node (%d sizes)\n", k,
        (n[k] * sxh[k] - sx[k] * sh[k]) / d, (n[k] * sxp[k] - sx[k] * sp[k]) / d, n[k]
    }
  }'
