#!/usr/bin/env bash
# velmar select at and beyond the dialogue's capacities: the long collection
# (600 series over 4096 years) in each layout with and without
# --statistics computed, and files of 5,000 series and of 8,000 years,
# which select takes whole. Prints the median wall time and the largest
# peak resident memory (/usr/bin/time) of each.
#   bench/capacity_runs.sh [runs]     (default 5; builds Release in build-bench)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
runs="${1:-5}"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMAR_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target velmar >/dev/null
velmar="$build/velmar"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_capacity.py" --long "$work/data" >/dev/null
python3 "$here/make_capacity.py" --series 5000 --name s5000 "$work/data" >/dev/null
python3 "$here/make_capacity.py" --series 30 --years 8000 --name y8000 "$work/data" >/dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One row: FILE then select's options.
row() {
  local file="$1" label="$2"
  shift 2
  local ms=() kb=0 run="$work/run"
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$run"
    mkdir -p "$run"
    local t0 t1
    t0=$(date +%s%N)
    (cd "$run" && HOME="$run" /usr/bin/time -f %M -o time.txt "$velmar" select "$work/data/$file" -o sel.cmp \
      --quiet "$@") || { echo "select $file $* failed" >&2; exit 1; }
    t1=$(date +%s%N)
    ms+=("$(((t1 - t0) / 1000))")
    local k
    k=$(tail -1 "$run/time.txt")
    ((k > kb)) && kb=$k
  done
  printf '%-34s %10.1f %8.2f\n' "$label" "$(printf '%s\n' "${ms[@]}" | median | awk '{print $1 / 1000}')" \
    "$(echo "$kb / 1024" | bc -l)"
}

printf '%-34s %10s %8s\n' "select on" "wall ms" "peak MB"
row capacity.rwl "capacity.rwl"
row capacity.rwl "capacity.rwl --statistics computed" --statistics computed
row capacity.crn "capacity.crn" --layout index
row capacity.crn "capacity.crn --statistics computed" --layout index --statistics computed
row capacity.cmp "capacity.cmp"
row capacity.cmp "capacity.cmp --statistics computed" --statistics computed
row s5000.rwl "5,000 series (rwl)"
row s5000.rwl "5,000 series --statistics computed" --statistics computed
row y8000.rwl "8,000 years (rwl)" --target 2
