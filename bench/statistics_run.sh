#!/usr/bin/env bash
# Whole `select` runs with and without --statistics computed on generated
# collections (600 long series at the capacity, 600 and 5,000 series of
# 60 to 700 years); median wall time of RUNS runs each, peak memory, and
# how long a run takes to end after a SIGTERM sent while it computes (a
# background job of a script starts with SIGINT ignored).
#   bench/statistics_run.sh [velmar binary] [runs]   (default: a Release build in build-bench, 11)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=velmar_binary.sh
. "$here/velmar_binary.sh"
velmar_binary "${1:-}" -DVELMAR_BENCH=ON
runs="${2:-11}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/make_capacity.py" --series 600 --long --name long600 "$work" >/dev/null
python3 "$here/make_capacity.py" --series 600 --name s600 "$work" >/dev/null
python3 "$here/make_capacity.py" --series 5000 --name s5000 "$work" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run: wall seconds and peak kB on one line.
one_run() {
  local file="$1"
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/peak" "$velmar" select "$work/$file" -o "$work/out/sel.cmp" "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "$(echo "($t1 - $t0) / 1000000000" | bc -l) $(cat "$work/peak")"
}

printf '%-12s %-22s %8s %8s\n' "file" "options" "wall s" "peak MB"
for file in long600.rwl s600.rwl s5000.rwl; do
  for opt in "" "--statistics computed"; do
    : >"$work/times"
    for _ in $(seq "$runs"); do
      # shellcheck disable=SC2086
      one_run "$file" $opt >>"$work/times"
    done
    wall=$(cut -d' ' -f1 "$work/times" | median)
    peak=$(cut -d' ' -f2 "$work/times" | median)
    printf '%-12s %-22s %8.3f %8.1f\n' "$file" "${opt:-(none)}" "$wall" "$(echo "$peak / 1024" | bc -l)"
  done
done

# SIGTERM at 0.1 to 0.25 s into the run on the long collection (past its
# reading, while the figures are computed): milliseconds to its end.
for delay in 0.10 0.15 0.20 0.25; do
  rm -rf "$work/out" && mkdir "$work/out"
  "$velmar" select "$work/long600.rwl" -o "$work/out/sel.cmp" --statistics computed >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  t0=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null || true
  set +e
  wait "$pid"
  status=$?
  set -e
  t1=$(date +%s%N)
  printf 'SIGTERM at %s s: ended %.1f ms later, exit %d\n' "$delay" "$(echo "($t1 - $t0) / 1000000" | bc -l)" "$status"
done
