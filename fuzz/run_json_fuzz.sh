#!/usr/bin/env bash
# Fuzzes the JSON readers (json_decode, and secure map texts behind this
# machine's signature) for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   fuzz/run_json_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
# Exits non-zero when a text crashes a reader, reads out of bounds, or makes a
# map whose encoding does not decode to a map that encodes the same way.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_json
CORPUS="$DIR/json_corpus"
mkdir -p "$CORPUS"
# Seeds: the first byte chooses json_decode (even) or a secure map text (odd).
seed() { printf '%s' "$2" > "$CORPUS/$1"; }
seed object '0{ "a": 1, "b": [ 1, "x", { "c": null } ], "d": { "e": true } }'
seed array '0[1,2,[3]]'
seed word '0hello'
seed secure '1eyAiYSI6IDEgfQA='
# Each script runs in a folder of its own: the workers' logs (fuzz-<n>.log) and
# crashing inputs land there, so two scripts sharing a build folder keep theirs apart.
mkdir -p "$DIR/json_run"
cd "$DIR/json_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_json" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
