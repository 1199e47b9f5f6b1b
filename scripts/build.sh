#!/usr/bin/env bash
# Configures (once) and builds into ./build with Ninja.
#   ORVANTA_WERROR=ON ./scripts/build.sh   warnings of our code are errors
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVANTA_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
fi
# ORVANTA_WERROR=ON (CI) makes a warning in our code fail the build; the
# folder keeps what it was last given.
if [ -n "${ORVANTA_WERROR:-}" ]; then
  cmake -S . -B "$BUILD_DIR" -DORVANTA_WERROR="$ORVANTA_WERROR" > /dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
