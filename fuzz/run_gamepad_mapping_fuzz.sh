#!/usr/bin/env bash
# Fuzzes the controller mapping lines for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer, seeded with mapping texts.
#   fuzz/run_gamepad_mapping_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when a text crashes the parser or reads out of bounds (the
# input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_gamepad_mapping
CORPUS="$DIR/gamepad_mapping_corpus"
mkdir -p "$CORPUS"
printf '# Windows - DINPUT\r\n4c05c405000000000000504944564944,Sony DualShock 4,a:b1,b:b2,y:b3,x:b0,start:b9,dpup:h0.1,dpleft:h0.8,leftx:a0,lefty:a1,lefttrigger:a3,platform:Windows,\r\n\r\n' > "$CORPUS/ds4"
printf '2509e803000000000000504944564944,Classic,dpup:h0.1,dpup:b11,lefttrigger:+a2,back:b8,x:,platform:Linux\nguid,name,\n' > "$CORPUS/edges"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_gamepad_mapping" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 "$CORPUS"
