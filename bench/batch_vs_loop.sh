#!/usr/bin/env bash
# batch over many generated collections of archive size against the same
# select runs made one at a time from a shell loop; prints the wall time of
# each and checks that both left the same files.
#   bench/batch_vs_loop.sh [velmar binary] [files] [jobs]
# (default: a Release build in build-bench, 2000 files, every core)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=velmar_binary.sh
. "$here/velmar_binary.sh"
velmar_binary "${1:-}"
files="${2:-2000}"
jobs="${3:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
python3 "$here/make_sites.py" "$work/data" "$files"
ls "$work/data"/*.rwl > "$work/list"
echo "$(wc -l < "$work/list") files, $(du -sh "$work/data" | cut -f1), jobs $jobs, $(nproc) cores"

start=$(date +%s.%N)
"$velmar" batch - --out-dir "$work/batch" --jobs "$jobs" < "$work/list" || true
batch_s=$(echo "$(date +%s.%N) - $start" | bc)

mkdir "$work/loop"
start=$(date +%s.%N)
while read -r f; do
  stem=$(basename "$f" .rwl)
  "$velmar" select "$f" -o "$work/loop/$stem.cmp" --log "$work/loop/$stem.LOG" --quiet || true
done < "$work/list"
loop_s=$(echo "$(date +%s.%N) - $start" | bc)

# The same bytes both ways, but the records (their start times) and the
# log's name of itself, which names its folder.
same=yes
for f in "$work/loop"/*; do
  case "$f" in *.json) continue ;; esac
  sed "s#$work/batch/#$work/loop/#" "$work/batch/$(basename "$f")" | cmp -s "$f" - ||
    { same=no; echo "differs: $(basename "$f")"; }
done
printf 'batch      %8.2f s\nshell loop %8.2f s\nspeed-up   %8.1f x\nsame files %s\n' \
  "$batch_s" "$loop_s" "$(echo "$loop_s / $batch_s" | bc -l)" "$same"
awk -F, 'NR > 1 { n[$2]++ } END { for (s in n) printf "%s: %d\n", s, n[s] }' "$work/batch/summary.csv"
