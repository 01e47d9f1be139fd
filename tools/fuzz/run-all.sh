#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer programs (clang, address and undefined-behaviour sanitizers) in BUILD_DIR
# and runs each for SECONDS, starting from its seed corpus in the tree, up to JOBS targets side by side. New inputs
# a run finds stay in BUILD_DIR/fuzz-runs/<target>/corpus; an input that crashes, leaks or times out is saved
# there as crash-*, leak-* or timeout-* and the script fails after the last target. Prints the inputs run per
# target.
# Usage: tools/fuzz/run-all.sh BUILD_DIR SECONDS [TARGET...]
#        tools/fuzz/run-all.sh --build-only BUILD_DIR   (builds the targets, runs none)
#   ZORVEK_FUZZ_JOBS  targets built and run at once (default: the number of processors)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build_only=0
if [ "${1:-}" = --build-only ] && [ $# -eq 2 ]; then
  build_only=1
  set -- "$2" 0
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...] | $0 --build-only BUILD_DIR" >&2
  exit 2
fi
build="$(mkdir -p "$1" && cd "$1" && pwd)"
seconds="$2"
shift 2
jobs="${ZORVEK_FUZZ_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DZORVEK_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets
if [ "$build_only" = 1 ]; then
  exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$root"/tools/fuzz/*/corpus; do
    targets+=("$(basename "$(dirname "$corpus")")")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# One target's run; its log ends with libFuzzer's final statistics and the run's exit status.
run_target() {
  local target="$1" work="$build/fuzz-runs/$1"
  mkdir -p "$work/corpus" "$work/programdata"
  local status=0
  # Standard output (the program's own log lines) is closed; libFuzzer reports on standard error.
  ZORVEK_PROGRAMDATA="$work/programdata" "$build/tools/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2048 -max_len=65536 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" \
    "$root/tools/fuzz/$target/corpus" >"$work/run.log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  echo "== fuzz_$target for ${seconds}s"
  rm -f "$build/fuzz-runs/$target/status"
  run_target "$target" &
done
wait

failed=()
summary=()
for target in "${targets[@]}"; do
  work="$build/fuzz-runs/$target"
  status="$(cat "$work/status" 2>/dev/null || echo '?')"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log" 2>/dev/null | tail -1 || true)"
  summary+=("$target: ${runs:-?} inputs, exit $status")
  if [ "$status" != 0 ]; then
    failed+=("$target")
    echo "== fuzz_$target failed:"
    tail -n 60 "$work/run.log"
  fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs under $build/fuzz-runs/<target>/)" >&2
  exit 1
fi
