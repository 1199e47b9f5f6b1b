#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program.
# ./run.sh --serv starts the headless server instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/bin/orvanta "$@"
