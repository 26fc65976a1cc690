#!/usr/bin/env bash
# Fuzzes what network peers send, under AddressSanitizer and
# UndefinedBehaviorSanitizer: the frame reader of a framed server's client and
# the debugger link's packet dispatch with its command reader.
#   fuzz/run_network_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
# Exits non-zero when an input crashes, reads out of bounds, leaks or hangs.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_network
CORPUS="$DIR/network_corpus"
mkdir -p "$CORPUS"
# Seeds: a framed message, two at once, a debugger packet's header, a huge
# length; a frame update, a command list of 1 and 11, instance details, data
# structures, a watch whose code returns 5.
seed() { printf "$2" > "$CORPUS/$1"; }
seed frame '\x00\xde\xc0\xad\xde\x0c\x00\x00\x00\x03\x00\x00\x00abc'
seed frames '\x00\xde\xc0\xad\xde\x0c\x00\x00\x00\x01\x00\x00\x00a\xde\xc0\xad\xde\x0c\x00\x00\x00\x00\x00\x00\x00'
seed huge '\x00\xde\xc0\xad\xde\x0c\x00\x00\x00\x00\x00\x00\x40'
seed debug '\x00\xde\xc0\x11\xbe\x2c\x00\x00\x00\x18\x00\x00\x00\x15\x00\x00\x00\x00\x00\x00\x00'
seed update '\x01\x01\x07\x00\x00\x00\x03\x00\x00\x00'
seed list '\x01\x13\x02\x00\x00\x00\x01\x00\x00\x00\x0b\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x7f\x00\x00\x00'
seed instances '\x01\x07\x02\x00\x00\x00\xa1\x86\x01\x00\xa2\x86\x01\x00'
seed structures '\x01\x0d\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
seed watch '\x01\x0a\x01\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x0c\x00\x00\x00\x05\x00\x0f\x84\x00\x00\x52\x07\x00\x00\x05\x9c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
# Inputs that once found faults.
cp "$ROOT"/fuzz/corpus/network/* "$CORPUS"/
mkdir -p "$DIR/network_run"
cd "$DIR/network_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_network" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=20 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
