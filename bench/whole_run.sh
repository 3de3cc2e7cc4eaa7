#!/usr/bin/env bash
# Whole runs of the program on generated collections of 10, 100 and 600
# series (and 600 long series), in each layout, with and without a report;
# prints wall time and peak memory of each run in a table.
#   bench/whole_run.sh [velmar binary]     (default: a Release build in build-bench)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=velmar_binary.sh
. "$here/velmar_binary.sh"
velmar_binary "${1:-}" -DVELMAR_BENCH=ON
if [ ! -x /usr/bin/time ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null && apt-get install -y -q time >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_capacity.py" --series 10 --name s10 "$work/data" >/dev/null
python3 "$here/make_capacity.py" --series 100 --name s100 "$work/data" >/dev/null
python3 "$here/make_capacity.py" --series 600 --name s600 "$work/data" >/dev/null
python3 "$here/make_capacity.py" --series 600 --long --name long600 "$work/data" >/dev/null

printf '%-14s %5s %8s %9s %8s %9s %4s  %s\n' "file" "rep" "rings" "MB file" "wall s" "peak MB" "exit" "end"
for base in s10 s100 s600 long600; do
  rings=$(python3 - "$work/data/$base.cmp" <<'PY'
import sys
n = 0
for line in open(sys.argv[1], newline=""):
    if line.rstrip("\r\n").endswith("~"):
        n += int(line[:8])
print(n)
PY
)
  for ext in rwl crn cmp; do
    for rep in no yes; do
      [ "$rep" = yes ] && [ "$ext" != rwl ] && continue
      run="$work/run-$base-$ext-$rep"
      mkdir -p "$run"
      cp "$work/data/$base.$ext" "$run/"
      report=""
      if [ "$rep" = yes ]; then cp "$work/data/$base.rpt" "$run/"; report="$base.rpt"; fi
      # Enter; file; Enter at the format question (I at the menu for the
      # index file, whose markers lie beyond the lines the guess looks at);
      # report or Enter; new file; Enter at the menu; Enter for include;
      # Enter for exclude.
      format=""
      [ "$ext" = crn ] && format="I"
      printf '\n%s\n%s\n%s\n%s\n\n\n\n' "$base.$ext" "$format" "$report" "sel.cmp" >"$run/replies"
      set +e
      t0=$(date +%s%N)
      (cd "$run" && HOME="$run" /usr/bin/time -v -o time.txt "$velmar" <replies >screen.txt 2>&1)
      status=$?
      t1=$(date +%s%N)
      set -e
      wall=$(echo "($t1 - $t0) / 1000000000" | bc -l)
      peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$run/time.txt")
      size=$(stat -c %s "$run/$base.$ext")
      if grep -q "See LOG file for info on run" "$run/screen.txt"; then end="selected"
      elif grep -q "New file would include all series" "$run/screen.txt"; then end="all-needed"
      else end="UNFINISHED: $(tail -c 300 "$run/screen.txt" | tr -d '\r' | tail -2 | tr '\n' ' ')"; fi
      printf '%-14s %5s %8d %9.2f %8.3f %9.2f %4d  %s\n' "$base.$ext" "$rep" "$rings" \
        "$(echo "$size / 1048576" | bc -l)" "$wall" "$(echo "$peak / 1024" | bc -l)" "$status" "$end"
    done
  done
done
