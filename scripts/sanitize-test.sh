#!/usr/bin/env bash
# Builds the whole test suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-asan (no benchmarks, -O1, ccache)
# and runs it through CTest. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVANTA_ASAN_BUILD_DIR:-build-asan}"
JOBS="${ORVANTA_JOBS:-$(nproc)}"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Every test program carries the whole server: compressed debug sections keep
# the folder a few gigabytes smaller without losing the reports' lines.
link="$sanitize -Wl,--compress-debug-sections=zlib"
if [ ! -f "$BUILD_DIR/build.ninja" ] || ! grep -q compress-debug "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_C_FLAGS_SANITIZE="-O1 -g $sanitize" \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="$link" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="$link" \
    -DORVANTA_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" "$@"
