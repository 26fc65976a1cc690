#!/usr/bin/env bash
# Fuzzes the input playback reader for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer.
#   fuzz/run_playback_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when a playback file crashes the reader, is read out of
# bounds or leaves the input state out of its ranges (the input is left in
# the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_playback
CORPUS="$DIR/playback_corpus"
mkdir -p "$CORPUS"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_playback" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=12136 -print_final_stats=1 "$CORPUS"
