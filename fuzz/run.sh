#!/usr/bin/env bash
# Runs fuzz targets side by side for SECONDS each, growing a working corpus
# in build-fuzz/corpus/<target> from the saved inputs, and prints the
# executions of each. Exits non-zero when a target found a crash (the input
# is left in build-fuzz/artifacts/<target>/).
#   fuzz/run.sh SECONDS [target...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_FUZZ:-$here/../build-fuzz}"
seconds="${1:?seconds}"
shift
source_targets() { sed -n 's/^set(VELMAR_FUZZ_TARGETS \(.*\))$/\1/p' "$here/targets.cmake"; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  read -r -a targets <<<"$(source_targets)"
  # The XML target is built only where its library is.
  [ -x "$build/xml_fuzz" ] && targets+=(xml)
fi
data="$here/../tests/data"

pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work" "$build/artifacts/$t"
  seeds=()
  for d in "$here/regressions/$t" "$here/corpus/$t" "$here/seeds/$t"; do [ -d "$d" ] && seeds+=("$d"); done
  case "$t" in datr|trrw_mr|trrw_ir|fmtid) seeds+=("$data" "$data/itrdb") ;; esac
  case "$t" in xml|fmtid) seeds+=("$data/xml") ;; esac
  # Further seed folders, e.g. generated capacity files: EXTRA_SEEDS="dir ..."
  for d in ${EXTRA_SEEDS:-}; do [ -d "$d" ] && seeds+=("$d"); done
  "$build/${t}_fuzz" "$work" "${seeds[@]}" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-8192}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for k in "${!targets[@]}"; do
  t="${targets[$k]}"
  if ! wait "${pids[$k]}"; then
    status=1
    echo "$t: FOUND A FAULT (see $build/$t.log and $build/artifacts/$t/)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1)
  echo "$t: ${runs:-?} executions in ${seconds} s"
done
exit $status
