#!/usr/bin/env bash
# Installs what is missing, builds the simulator and runs it on one shipped example
# (default: LightJV1D) in a scratch copy under build/run, so results land outside examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
example=${1:-LightJV1D}
[ -f "examples/$example.m" ] || { echo "no example examples/$example.m" >&2; exit 2; }

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target kelvor3

mkdir -p build/run
# The example and the input files beside it that share its name.
cp "examples/$example".* build/run/
cd build/run
# OpenMPI refuses to start as root unless told; a normal user needs nothing.
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
../release/bin/kelvor3 "settingsfile='$example.m'"
