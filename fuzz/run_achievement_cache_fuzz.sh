#!/usr/bin/env bash
# Fuzzes the achievement cache's reader for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with small cache files.
#   fuzz/run_achievement_cache_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when a file crashes the reader or reads out of bounds (the
# input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_achievement_cache
CORPUS="$DIR/achievement_cache_corpus"
mkdir -p "$CORPUS"
printf '\001\000\000\000first\000\001\002\003\004\002\000\000\000score\000\000\000\040\100' > "$CORPUS/two"
printf '\007\000\000\000\000\011\011\011\011\003\000\000\000name-without-end' > "$CORPUS/damaged"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_achievement_cache" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 "$CORPUS"
