#!/usr/bin/env bash
# Builds the fuzz targets and their replay programs with clang into
# build-fuzz (or the folder given).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build-fuzz}"
CXX="${CXX:-clang++}" cmake -S "$here" -B "$out" >/dev/null
cmake --build "$out" -j"$(nproc)"
