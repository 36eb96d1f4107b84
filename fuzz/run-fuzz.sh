#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for FUZZ_SECONDS (default 60) on a
# working copy of its corpus with its dictionary (fuzz/dict/<target>.dict),
# and reports per target the executions, their rate, the coverage reached
# (libFuzzer's final cov: edges and ft: features) and crashes.
#
#   FUZZ_SECONDS=600 fuzz/run-fuzz.sh            all targets, ten minutes each
#   FUZZ_TARGETS="items" fuzz/run-fuzz.sh        one target
#   FUZZ_PARALLEL=5                              targets run at once (1)
#   FUZZ_BUILD=dir                               build directory (build-fuzz)
#
# New inputs that widen coverage stay in $FUZZ_BUILD/corpus/<target>; a
# crashing input is written to $FUZZ_BUILD/artifacts/<target>/ and makes the
# script fail. An input worth keeping goes into fuzz/corpus/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
targets="${FUZZ_TARGETS:-documents items sequences kxdevice kxconfig discovery onvif_replies}"
parallel="${FUZZ_PARALLEL:-1}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

"$root/scripts/install-deps.sh" clang libclang-rt-dev

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCONFIGDEVICE_BUILD_TESTS=OFF -DCONFIGDEVICE_FUZZ=ON >/dev/null
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

# malloc_context_size=0: no stack is recorded for each allocation and free.
# The targets allocate a great deal (every JSON value), and recording those
# stacks takes about a quarter of the time of a run. A report still shows
# the stack of the faulting access; the stacks of where the memory was
# allocated and freed come from replaying the written input, which runs
# with the full context (the command is printed with the failure).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:malloc_context_size=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Runs one target; its exit status is left in $build/fuzz-<target>.status.
fuzz_one() {
  local t=$1 status=0
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  # Only inputs written by this run count: older ones may be left over.
  touch "$build/fuzz-$t.start"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$build/artifacts/$t/" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/fuzz-$t.log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-$t.status"
}

running=0
for t in $targets; do
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for t in $targets; do
  artifacts="$build/artifacts/$t"
  log="$build/fuzz-$t.log"
  status=$(cat "$build/fuzz-$t.status")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$((${execs:-0} / seconds))
  # The last status line: "#N DONE cov: C ft: F corp: ..." (or the last before a crash).
  # A run that ended before its first status line has none.
  cov=$({ grep -E '^#[0-9]+' "$log" || true; } | tail -1 | sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/cov \1, ft \2/p')
  found=$(find "$artifacts" -type f -newer "$build/fuzz-$t.start" | wc -l)
  if [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
    echo "fuzz $t: ${execs:-0} executions in ${seconds} s (${rate}/s), ${cov:-no coverage figures}, no crash"
    passed=$((passed + 1))
  else
    echo "fuzz $t: FAILED after ${execs:-?} executions (exit $status); inputs in $artifacts:"
    find "$artifacts" -type f -newer "$build/fuzz-$t.start" | sed 's/^/  /'
    grep -E -m 20 'ERROR|SUMMARY|invariant broken|runtime error|uncaught|deadly' "$log" | sed 's/^/  /' || true
    echo "  full log: $log"
    echo "  with allocation stacks: ASAN_OPTIONS=detect_leaks=1 $build/fuzz/fuzz_$t INPUT"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
