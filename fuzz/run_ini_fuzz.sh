#!/usr/bin/env bash
# Fuzzes the ini reader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with small ini texts.
#   fuzz/run_ini_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when a text crashes the reader or reads out of bounds (the
# input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_ini
CORPUS="$DIR/ini_corpus"
mkdir -p "$CORPUS"
printf '[Windows]\r\nSleepMargin=5\r\nk = "a ; b" ; note\r\n' > "$CORPUS/windows"
printf '\357\273\277# c\n[s]\nk=\nv='"'"'x'"'"'\n[t\n' > "$CORPUS/edges"
cd "$DIR"
# Leaks are looked for input by input; the running game the target plays
# lives to the end of the process.
ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0 "$DIR/fuzz_ini" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -print_final_stats=1 "$CORPUS"
