#!/usr/bin/env bash
# Fuzzes buffer_load of saved buffers, the buffer operations on what was
# loaded and game_load_buffer of it, for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer, seeded with short byte runs and saves of the
# fixture game.
#   fuzz/run_buffer_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when a file crashes a buffer operation or makes it touch
# memory outside the buffer (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_buffer_load fuzz_save_seeds
CORPUS="$DIR/buffer_corpus"
mkdir -p "$CORPUS"
printf 'hello\000\001\002\003\004\005\006\007' > "$CORPUS/text"
printf '\000\000\200\077\377\377\377\377' > "$CORPUS/numbers"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_save_seeds" "$CORPUS"
cd "$DIR"
# Leaks are looked for input by input; the running game the target plays
# lives to the end of the process.
ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0 "$DIR/fuzz_buffer_load" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -print_final_stats=1 "$CORPUS"
