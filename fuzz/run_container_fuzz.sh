#!/usr/bin/env bash
# Fuzzes the data container reader for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer, seeded with the container writer's fixtures.
#   fuzz/run_container_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or reads out of bounds (the
# crashing input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_container fuzz_seeds
CORPUS="$DIR/container_corpus"
mkdir -p "$CORPUS"
"$DIR/tools/vlpack/fuzz_seeds" "$CORPUS"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/tools/vlpack/fuzz_container" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -print_final_stats=1 "$CORPUS"
