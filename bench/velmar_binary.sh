# Sourced by the benchmark scripts: sets `velmar` to the binary given as
# the first argument, or else to a Release build made in build-bench (with
# any further arguments given to cmake's configuring).
velmar_binary() {
  local given="$1"
  shift
  if [ -n "$given" ]; then
    velmar="$(realpath "$given")"
  else
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$root/build-bench" -j"$(nproc)" --target velmar >/dev/null
    velmar="$root/build-bench/velmar"
  fi
}
