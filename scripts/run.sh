#!/usr/bin/env bash
# Command 1: installs what is missing, builds the runner and starts the game.
# Extra arguments are passed to the runner (e.g. -debugoutput log.txt).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVL_BUILD_TESTS=OFF -DVL_BUILD_BENCHMARKS=OFF
exec "$ROOT/build/release/velmora" "$@"
