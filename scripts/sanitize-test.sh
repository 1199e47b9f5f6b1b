#!/usr/bin/env bash
# Builds the whole test suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-asan and runs it through CTest.
# Any report fails the run. Extra arguments go to ctest; without them the
# fuzz targets of the parsers run afterwards (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${ORVANTA_ASAN_BUILD_DIR:-build-asan}"
JOBS="${ORVANTA_JOBS:-$(nproc)}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# No optimisation and line tables only: the reports keep their files and
# lines, and the build of the forty test programs that each carry the whole
# server costs a third less than at -O1, which is what CI's time needs.
compile="-O0 -g1 $sanitize"
link="$sanitize"
# Configured every time, so a folder made with other flags follows these.
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS_SANITIZE="$compile" \
  -DCMAKE_CXX_FLAGS_SANITIZE="$compile" \
  -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$link" \
  -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="$link" \
  -DORVANTA_BUILD_BENCH=OFF \
  -DORVANTA_WERROR="${ORVANTA_WERROR:-OFF}" \
  -DORVANTA_TEST_TIMEOUT=900 > /dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A leak whose stack stops inside a library without frame pointers (libcurl)
# shows its callers with fast_unwind_on_malloc=0 added here (much slower).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" "$@")
# The parsers' fuzz targets, a bounded time each, after the whole suite
# (not after a selection of it).
if [ $# -eq 0 ]; then
  ORVANTA_JOBS="$JOBS" ./scripts/fuzz.sh
fi
