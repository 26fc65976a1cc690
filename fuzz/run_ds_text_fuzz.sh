#!/usr/bin/env bash
# Fuzzes the data-structure text readers (ds_*_read) for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with texts of each kind.
#   fuzz/run_ds_text_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
# Exits non-zero when a text crashes a reader, reads out of bounds, or is taken
# but does not read back to what it writes (the input is left in
# <build-dir>/ds_text_run).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_ds_text
CORPUS="$DIR/ds_text_corpus"
mkdir -p "$CORPUS"
# Seeds: the kind byte, then the stream bytes of a small structure of that kind.
seed() { printf "$2" > "$CORPUS/$1"; }
seed stack '\000\146\000\000\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\100'
seed queue '\001\312\000\000\000\001\000\000\000\000\000\000\000\001\000\000\000\001\000\000\000\001\000\000\000\141'
seed list '\002\056\001\000\000\002\000\000\000\000\000\000\000\000\000\000\000\000\000\360\077\002\000\000\000\001\000\000\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\100'
seed map '\003\222\001\000\000\001\000\000\000\001\000\000\000\001\000\000\000\153\007\000\000\000\007\000\000\000'
seed legacymap '\0232:3FF0:41,1:41:C004'
seed priority '\004\366\001\000\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\360\077\001\000\000\000\001\000\000\000\166'
seed grid '\005\132\002\000\000\001\000\000\000\001\000\000\000\012\000\000\000\005\000\000\000\000\000\000\000'
# Each script runs in a folder of its own: the workers' logs (fuzz-<n>.log) and
# crashing inputs land there, so two scripts sharing a build folder keep theirs apart.
mkdir -p "$DIR/ds_text_run"
cd "$DIR/ds_text_run"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_ds_text" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
