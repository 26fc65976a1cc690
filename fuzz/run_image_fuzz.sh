#!/usr/bin/env bash
# Fuzzes the image loader (PNG, JPEG, GIF, BMP, DDS, "RAW " blocks, textures
# made from them) for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with tests/images/data and the built-in images.
#   fuzz/run_image_fuzz.sh [seconds=60] [build-dir=build/fuzz] [jobs=1]
# Exits non-zero when an input crashes the loader or reads out of bounds (the
# crashing input is left in <build-dir>/image_run).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
JOBS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_images builtin_image_seeds
CORPUS="$DIR/image_corpus"
mkdir -p "$CORPUS"
cp "$ROOT"/tests/images/data/* "$CORPUS"/
"$DIR/tools/image_fixtures/builtin_image_seeds" "$CORPUS"
# Each script runs in a folder of its own: the workers' logs (fuzz-<n>.log) and
# crashing inputs land there, so two scripts sharing a build folder keep theirs apart.
mkdir -p "$DIR/image_run"
cd "$DIR/image_run"
# -timeout: an input that still takes seconds is reported, never left to stall the run.
ASAN_OPTIONS=detect_leaks=0 "$DIR/tools/image_fixtures/fuzz_images" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -jobs="$JOBS" -workers="$JOBS" "$CORPUS"
