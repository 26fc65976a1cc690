#!/usr/bin/env bash
# Fuzzes the object layer's JSON.parse (json-c and the grammar check, then
# JSON.stringify of what it made) for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer.
#   fuzz/run_json_parse_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
# Exits non-zero when a text crashes the reader or reads out of bounds.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_json_parse
CORPUS="$DIR/json_parse_corpus"
mkdir -p "$CORPUS"
seed() { printf '%s' "$2" > "$CORPUS/$1"; }
seed object '{"a":1,"b":[true,null,"x\u00e9\ud83d\ude00"],"c":{"d":-1.5e3}}'
seed array '[1,[2,[3,[4]]],"s",false]'
seed word 'true'
seed bad '[1,2,]'
mkdir -p "$DIR/json_parse_run"
cd "$DIR/json_parse_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_json_parse" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
