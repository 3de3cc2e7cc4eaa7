#!/usr/bin/env bash
# Whole runs against the floor (bench/floor.cpp: the data file read twice
# line by line, a file of the new file's size written), paired and repeated;
# prints medians, program/floor for the long capacity collection in each
# layout, and each unusual measurement file (bench/make_shapes.py) against
# the ordinary file of its size, with the peak memory of every run.
#   bench/ratios.sh [runs]     (default 9; builds Release in build-bench)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
runs="${1:-9}"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMAR_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target velmar velmar_floor >/dev/null
velmar="$build/velmar"
floor="$build/velmar_floor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_capacity.py" --long "$work/data" >/dev/null
python3 "$here/make_shapes.py" "$work/data" >/dev/null

# One whole run of FILE (layout reply REPLY) in a fresh folder; sets
# wall_ns, peak_kb and new_bytes.
one_run() {
  local file="$1" reply="$2" run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
  ln -s "$file" "$run/data"
  printf '\ndata\n%s\n\nsel.cmp\n\n\n\n' "$reply" >"$run/replies"
  local t0 t1
  t0=$(date +%s%N)
  (cd "$run" && HOME="$run" /usr/bin/time -f %M -o time.txt "$velmar" <replies >screen.txt 2>&1) || true
  t1=$(date +%s%N)
  grep -q "See LOG file for info on run" "$run/screen.txt" || { echo "run of $file did not finish" >&2; exit 1; }
  wall_ns=$((t1 - t0))
  peak_kb=$(tail -1 "$run/time.txt")
  new_bytes=$(stat -c %s "$run/sel.cmp")
}

floor_run() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/floor.txt" "$floor" "$1" "$work/floor.out" "$2"
  t1=$(date +%s%N)
  wall_ns=$((t1 - t0))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
least() { sort -n | head -1; }

# paired FILE REPLY OTHER OTHER_REPLY: medians of FILE's runs and of the
# other's (the floor when OTHER is "floor"); sets a_ms, b_ms, a_kb, b_kb.
paired() {
  local a=() b=() ak=0 bk=0
  for ((i = 0; i < runs; ++i)); do
    one_run "$1" "$2"
    a+=("$wall_ns")
    ((peak_kb > ak)) && ak=$peak_kb
    if [ "$3" = floor ]; then
      floor_run "$1" "$new_bytes"
      peak_kb=$(tail -1 "$work/floor.txt")
    else
      one_run "$3" "$4"
    fi
    b+=("$wall_ns")
    ((peak_kb > bk)) && bk=$peak_kb
  done
  a_ms=$(printf '%s\n' "${a[@]}" | median | awk '{printf "%.1f", $1 / 1e6}')
  b_ms=$(printf '%s\n' "${b[@]}" | median | awk '{printf "%.1f", $1 / 1e6}')
  # The fastest of each, less disturbed by a busy machine.
  a_min=$(printf '%s\n' "${a[@]}" | least | awk '{printf "%.1f", $1 / 1e6}')
  b_min=$(printf '%s\n' "${b[@]}" | least | awk '{printf "%.1f", $1 / 1e6}')
  a_kb=$ak
  b_kb=$bk
}

echo "medians (and fastest) of $runs paired runs, wall time"
printf '%-20s %16s %16s %7s %7s %8s\n' "capacity (long)" "run ms" "floor ms" "ratio" "fastest" "peak MB"
for ext in rwl crn cmp; do
  reply=""
  [ "$ext" = crn ] && reply="I"
  paired "$work/data/capacity.$ext" "$reply" floor ""
  printf '%-20s %16s %16s %7.2f %7.2f %8.2f\n' "capacity.$ext" "$a_ms ($a_min)" "$b_ms ($b_min)" \
    "$(echo "$a_ms / $b_ms" | bc -l)" "$(echo "$a_min / $b_min" | bc -l)" "$(echo "$a_kb / 1024" | bc -l)"
done
echo
printf '%-20s %16s %16s %7s %7s %8s\n' "shape" "run ms" "ordinary ms" "ratio" "fastest" "peak MB"
for shape in nomarkers nomarkers_blank reversed missing crs; do
  f="$work/data/$shape.rwl"
  r="$work/data/${shape}_ref.rwl"
  paired "$f" "" "$r" ""
  # Per byte, as the two files differ in size by a little.
  per_byte="* $(stat -c %s "$r") / $(stat -c %s "$f")"
  printf '%-20s %16s %16s %7.2f %7.2f %8.2f\n' "$shape.rwl" "$a_ms ($a_min)" "$b_ms ($b_min)" \
    "$(echo "$a_ms / $b_ms $per_byte" | bc -l)" "$(echo "$a_min / $b_min $per_byte" | bc -l)" \
    "$(echo "$a_kb / 1024" | bc -l)"
done
