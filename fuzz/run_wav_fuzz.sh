#!/usr/bin/env bash
# Fuzzes the WAV image reader and the mixer that plays what it reads, for a
# bounded time under AddressSanitizer and UndefinedBehaviorSanitizer, seeded
# with small WAV images of each sample format.
#   fuzz/run_wav_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or the mixer or reads out of
# bounds (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_wav
CORPUS="$DIR/wav_corpus"
mkdir -p "$CORPUS"
# A WAV image: format tag, channels, rate, bits, then the sample bytes (octal escapes).
seed() {
  local name=$1 tag=$2 channels=$3 rate=$4 bits=$5 data=$6
  local block=$((channels * bits / 8)) bytes
  bytes=$(printf "$data" | wc -c)
  le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"; }
  le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"; }
  { printf RIFF; le32 $((36 + bytes)); printf WAVEfmt\ ; le32 16; le16 "$tag"; le16 "$channels"; le32 "$rate"
    le32 $((rate * block)); le16 "$block"; le16 "$bits"; printf data; le32 "$bytes"; printf "$data"; } > "$CORPUS/$name"
}
seed mono8 1 1 8000 8 '\200\220\240\260\300\320\340\360'
seed stereo16 1 2 44100 16 '\000\100\000\300\020\000\040\000'
seed float32 3 1 48000 32 '\000\000\000\077\000\000\000\277'
seed double64 3 2 22050 64 '\000\000\000\000\000\000\340\077\000\000\000\000\000\000\340\277'
# Inputs that once found faults.
cp "$ROOT"/fuzz/corpus/wav/* "$CORPUS"/
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_wav" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=4096 -print_final_stats=1 "$CORPUS"
