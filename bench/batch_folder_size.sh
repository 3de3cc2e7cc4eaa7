#!/usr/bin/env bash
# batch over 2,000 and 8,000 collections of archive size, each into an
# empty folder and into one already holding 60,000 files: the cost per file
# must not grow with the number of files or with the folder.
#   bench/batch_folder_size.sh [velmar binary] [jobs] [repeats]
# (default: a Release build in build-bench, 6 jobs, 3 repeats; the median
# of the repeats is shown)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
if [ $# -ge 1 ] && [ -n "$1" ]; then
  velmar="$(realpath "$1")"
else
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-bench" -j4 --target velmar >/dev/null
  velmar="$root/build-bench/velmar"
fi
jobs="${2:-6}"
repeats="${3:-3}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# 2,000 distinct collections; the 8,000 are four names for each.
python3 "$here/make_sites.py" "$work/data" 2000
for copy in 1 2 3; do
  for f in "$work/data"/site*.rwl; do ln "$f" "$work/data/c${copy}_$(basename "$f")"; done
done
ls "$work/data"/site*.rwl > "$work/list2000"
ls "$work/data"/*.rwl > "$work/list8000"

# An earlier batch's outputs of other files, as many as 60,000.
fill() {
  mkdir -p "$1"
  (cd "$1" && seq -f "old%05g" 0 9999 | while read -r s; do
    : > "$s.cmp"; : > "$s.LOG"; : > "$s.LOG.json"; : > "$s.LOG.depth.csv"; : > "$s.LOG.series.csv"; : > "$s.LOG.svg"
  done)
}
mkdir -p "$work/full"
fill "$work/full"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

seconds() {  # list, folder kind
  local times=()
  for _ in $(seq "$repeats"); do
    rm -rf "$work/out"
    if [ "$2" = full ]; then cp -al "$work/full" "$work/out"; fi
    local start end
    start=$(date +%s.%N)
    "$velmar" batch - --out-dir "$work/out" --jobs "$jobs" --quiet < "$work/$1" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | median
}

echo "jobs $jobs, $(nproc) cores, median of $repeats"
e2=$(seconds list2000 empty)
f2=$(seconds list2000 full)
e8=$(seconds list8000 empty)
f8=$(seconds list8000 full)
printf '%-28s %8s %8s\n' "" "2,000" "8,000"
printf '%-28s %8.2f %8.2f\n' "into an empty folder (s)" "$e2" "$e8"
printf '%-28s %8.2f %8.2f\n' "into 60,000 files (s)" "$f2" "$f8"
printf '8,000 / 2,000:        empty %.2f, full %.2f\n' "$(echo "$e8 / $e2" | bc -l)" "$(echo "$f8 / $f2" | bc -l)"
printf '60,000 files / empty: 2,000 %.2f, 8,000 %.2f\n' "$(echo "$f2 / $e2" | bc -l)" "$(echo "$f8 / $e8" | bc -l)"
