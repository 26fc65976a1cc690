#!/usr/bin/env bash
# Fuzzes the Ogg Vorbis reader (decoded whole, probed and streamed on its
# decoding thread), for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with the Ogg files of tests/sound/data.
#   fuzz/run_ogg_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or reads out of bounds (the
# input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_ogg
CORPUS="$DIR/ogg_corpus"
mkdir -p "$CORPUS"
cp "$ROOT"/tests/sound/data/*.ogg "$CORPUS/"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_ogg" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=16384 -print_final_stats=1 "$CORPUS"
