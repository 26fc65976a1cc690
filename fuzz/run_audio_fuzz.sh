#!/usr/bin/env bash
# Fuzzes the sound chunks as the audio engine reads and plays them, for a
# bounded time under AddressSanitizer and UndefinedBehaviorSanitizer, seeded
# with containers holding WAV sounds.
#   fuzz/run_audio_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or reads out of bounds (the
# input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_audio fuzz_audio_seeds
CORPUS="$DIR/audio_corpus"
mkdir -p "$CORPUS"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_audio_seeds" "$CORPUS"
# Inputs that once found faults.
cp "$ROOT"/fuzz/corpus/audio/* "$CORPUS"/
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_audio" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -print_final_stats=1 "$CORPUS"
