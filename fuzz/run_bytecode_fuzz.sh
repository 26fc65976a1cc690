#!/usr/bin/env bash
# Fuzzes bytecode containers (loading, the instruction checks and the
# interpreter running each code and a few game steps) for a bounded time
# under AddressSanitizer and UndefinedBehaviorSanitizer, seeded with
# assembled games and the inputs kept in fuzz/corpus/bytecode.
#   fuzz/run_bytecode_fuzz.sh [seconds=60] [build-dir=build/fuzz]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_bytecode fuzz_bytecode_seeds
CORPUS="$DIR/bytecode_corpus"
mkdir -p "$CORPUS"
"$DIR/tools/vlpack/fuzz_bytecode_seeds" "$CORPUS"
if [[ -d "$ROOT/fuzz/corpus/bytecode" ]]; then cp -n "$ROOT/fuzz/corpus/bytecode/"* "$CORPUS/" 2>/dev/null || true; fi
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/tools/vlpack/fuzz_bytecode" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -print_final_stats=1 "$CORPUS"
