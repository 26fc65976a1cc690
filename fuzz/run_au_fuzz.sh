#!/usr/bin/env bash
# Fuzzes the AU reader (libsndfile with its bounds) and the mixer that plays
# what it reads, for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with small AU images of each common
# encoding written here.
#   fuzz/run_au_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader or the mixer or reads out of
# bounds (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_au
CORPUS="$DIR/au_corpus"
mkdir -p "$CORPUS"
# Header (magic, data offset, data size, encoding, rate, channels), then 64
# frames: mu-law, 8-bit, 16-bit, 24-bit, 32-bit, float and A-law, mono and stereo.
python3 - "$CORPUS" <<'PY'
import math, struct, sys
for encoding, width in ((1, 1), (2, 1), (3, 2), (4, 3), (5, 4), (6, 4), (27, 1)):
    for channels in (1, 2):
        body = bytes((i * 37 + c * 11) & 0xFF for i in range(64) for c in range(channels) for _ in range(width))
        header = struct.pack(">4sIIIII", b".snd", 24, len(body), encoding, 8000, channels)
        open(f"{sys.argv[1]}/seed_{encoding}_{channels}.au", "wb").write(header + body)
PY
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_au" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=4096 -print_final_stats=1 "$CORPUS"
