#!/usr/bin/env bash
# Builds the libFuzzer targets of the parsers with clang in ./build-fuzz and
# runs each for a bounded time over a copy of its seed corpus (fuzz/corpus).
# A crash, a leak, a sanitizer report or a time-out fails the run and leaves
# the input in build-fuzz/crashes/<target>/. Without clang it says so and
# does nothing.
#   ORVANTA_FUZZ_SECONDS=60 ./scripts/fuzz.sh   (per target; 25 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ > /dev/null; then
  echo "fuzz: clang++ missing, the fuzz targets are not built"
  exit 0
fi
BUILD_DIR="${ORVANTA_FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_PER_TARGET="${ORVANTA_FUZZ_SECONDS:-25}"
cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD_DIR" -j "${ORVANTA_JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
passed=0
failed=0
for target in formula ovt frs cnd transfer; do
  work="$BUILD_DIR/corpus/$target"
  crashes="$BUILD_DIR/crashes/$target"
  rm -rf "$work" "$crashes"
  mkdir -p "$work" "$crashes"
  cp fuzz/corpus/"$target"/* "$work"/
  echo "fuzz_$target: ${SECONDS_PER_TARGET} s"
  if ! "$BUILD_DIR/fuzz_$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" "$work" > "$BUILD_DIR/fuzz_$target.log" 2>&1; then
    echo "fuzz_$target failed; its input is in $crashes:"
    tail -n 40 "$BUILD_DIR/fuzz_$target.log"
    status=1
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$BUILD_DIR/fuzz_$target.log" | tr '\n' ' ' || true
    echo
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
