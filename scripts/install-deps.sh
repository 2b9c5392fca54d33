#!/usr/bin/env bash
# Installs the Debian packages the project needs, and does nothing when they are all there.
# --tests adds what only the tests use: a spreadsheet program that opens the XML spreadsheet,
# the HDF5 command-line tools that read the results files, and clang-format for the format check.
set -euo pipefail

packages=(
  cmake g++ pkg-config make
  libpetsc-real-dev libopenmpi-dev libhdf5-dev zlib1g-dev nlohmann-json3-dev
  liblapacke-dev libopenblas-dev libgtest-dev
)
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=(libreoffice-calc-nogui hdf5-tools clang-format) ;;
    *) echo "usage: scripts/install-deps.sh [--tests]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
