#!/usr/bin/env bash
# Fuzzes the saved-value reader (the values of saved games) for a bounded time
# under AddressSanitizer and UndefinedBehaviorSanitizer, seeded with values of
# each kind.
#   fuzz/run_value_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when bytes crash the reader, read out of bounds, or are taken
# but do not write bytes that read back the same (the input is left in the
# build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_value
CORPUS="$DIR/value_corpus"
mkdir -p "$CORPUS"
# Seeds: the kind word (s32), then the payload.
seed() { printf "$2" > "$CORPUS/$1"; }
seed number '\000\000\000\000\000\000\000\000\000\000\360\077'
seed string '\001\000\000\000Tarvo\000'
seed undefined '\005\000\000\000'
seed int32 '\007\000\000\000\007\000\000\000'
seed int64 '\012\000\000\000\377\377\377\377\377\377\377\177'
seed bool '\015\000\000\000\000\000\000\000\000\000\360\077'
seed array '\002\000\000\000\002\000\000\000\002\000\000\000\007\000\000\000\001\000\000\000\001\000\000\000x\000\001\000\000\000\002\000\000\000\001\000\000\000\001\000\000\000\005\000\000\000'
# Each input is checked for leaks; the running game itself lives to the end of
# the process, where its rooms' records are left.
printf 'leak:savefuzz::Game::Game\n' > "$DIR/value_lsan.supp"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$DIR/value_lsan.supp" "$DIR/fuzz_value" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -print_final_stats=1 "$CORPUS"
