#!/usr/bin/env bash
# Fuzzes the saved-game reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with saves of the fixture game.
#   fuzz/run_saveload_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader, reads out of bounds or
# leaves a state that does not save and load again (the input is left in the
# build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_saveload fuzz_save_seeds
CORPUS="$DIR/saveload_corpus"
mkdir -p "$CORPUS"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_save_seeds" "$CORPUS"
# Inputs that once found faults.
cp "$ROOT"/fuzz/corpus/saveload/* "$CORPUS"/
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_saveload" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -print_final_stats=1 "$CORPUS"
