#!/usr/bin/env bash
# batch over 2,000 and 8,000 collections of archive size, each into an
# empty folder and into one already holding 60,000 files: the cost per file
# must not grow with the number of files or with the folder.
#   bench/batch_folder_size.sh [velmar binary] [jobs] [repeats]
# (default: a Release build in build-bench, 6 jobs, 3 repeats; the median
# of the repeats is shown)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=velmar_binary.sh
. "$here/velmar_binary.sh"
velmar_binary "${1:-}"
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

# The medians of the wall time and of the processor time (user and system,
# the batch and every run), which the load of other work on the machine
# changes far less.
seconds() {  # list, folder kind
  local walls=() cpus=()
  for _ in $(seq "$repeats"); do
    rm -rf "$work/out"
    if [ "$2" = full ]; then cp -al "$work/full" "$work/out"; fi
    sync  # the removal and the copy written out, not timed with the batch
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
      "$velmar" batch - --out-dir "$work/out" --jobs "$jobs" --quiet < "$work/$1" > /dev/null 2>&1 || true
    read -r wall user sys < "$work/time"
    walls+=("$wall")
    cpus+=("$(echo "$user + $sys" | bc)")
  done
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

echo "jobs $jobs, $(nproc) cores, median of $repeats; wall s (processor s)"
read -r e2 ce2 <<< "$(seconds list2000 empty)"
read -r f2 cf2 <<< "$(seconds list2000 full)"
read -r e8 ce8 <<< "$(seconds list8000 empty)"
read -r f8 cf8 <<< "$(seconds list8000 full)"
printf '%-26s %16s %16s\n' "" "2,000" "8,000"
printf '%-26s %7.2f (%6.1f) %7.2f (%6.1f)\n' "into an empty folder" "$e2" "$ce2" "$e8" "$ce8"
printf '%-26s %7.2f (%6.1f) %7.2f (%6.1f)\n' "into 60,000 files" "$f2" "$cf2" "$f8" "$cf8"
ratio() { echo "$1 / $2" | bc -l; }
printf '8,000 / 2,000:        empty %.2f (%.2f), full %.2f (%.2f)\n' \
  "$(ratio "$e8" "$e2")" "$(ratio "$ce8" "$ce2")" "$(ratio "$f8" "$f2")" "$(ratio "$cf8" "$cf2")"
printf '60,000 files / empty: 2,000 %.2f (%.2f), 8,000 %.2f (%.2f)\n' \
  "$(ratio "$f2" "$e2")" "$(ratio "$cf2" "$ce2")" "$(ratio "$f8" "$e8")" "$(ratio "$cf8" "$ce8")"
