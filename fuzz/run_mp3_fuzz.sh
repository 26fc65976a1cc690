#!/usr/bin/env bash
# Fuzzes the MP3 reader (libmpg123 with its bounds) and the mixer that plays
# what it reads, for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with the MP3 file of tests/sound/data and
# its first frames.
#   fuzz/run_mp3_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or the mixer or reads out of
# bounds (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_mp3
CORPUS="$DIR/mp3_corpus"
mkdir -p "$CORPUS"
cp "$ROOT"/tests/sound/data/*.mp3 "$CORPUS/"
head -c 600 "$ROOT/tests/sound/data/sine_440_mono.mp3" > "$CORPUS/first_frames.mp3"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_mp3" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=4096 -print_final_stats=1 "$CORPUS"
