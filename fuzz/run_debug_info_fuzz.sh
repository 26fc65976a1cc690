#!/usr/bin/env bash
# Fuzzes the debug-information file read beside a game under AddressSanitizer
# and UndefinedBehaviorSanitizer: its chunks and lists, the source texts and
# line tables code records take from it, the lines found while stepping, and
# the debugger's structure and debug-information packets.
#   fuzz/run_debug_info_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes, reads out of bounds, leaks or hangs.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_debug_info fuzz_debug_info_seeds
CORPUS="$DIR/debug_info_corpus"
mkdir -p "$CORPUS"
"$DIR/tools/vlpack/fuzz_debug_info_seeds" "$CORPUS"
mkdir -p "$DIR/debug_info_run"
cd "$DIR/debug_info_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/tools/vlpack/fuzz_debug_info" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 \
  -timeout=20 -print_final_stats=1 "$CORPUS"
