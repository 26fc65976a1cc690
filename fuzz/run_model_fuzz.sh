#!/usr/bin/env bash
# Fuzzes the 3D model reader (the text of d3d_model_load, then the model
# replayed and drawn on the recording device) for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with a model of
# every command kind and with hostile count lines.
#   fuzz/run_model_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_model
CORPUS="$DIR/model_corpus"
mkdir -p "$CORPUS"
python3 - "$CORPUS" <<'PY'
import sys
corpus = sys.argv[1]
lines = [
    "0 4", "2 0 0 0 0 0 0 0 0 0 0", "3 1 0 0 16711680 1", "4 0 1 0 0 1", "5 1 1 0 1 1 65280 0.5",
    "6 0 0 1 0 0 1", "7 1 0 1 0 0 1 255 1", "8 0 1 1 0 0 1 0 1", "9 1 1 1 0 0 1 1 1 16777215 1", "1",
    "10 0 0 0 1 1 1 1 1", "11 0 0 0 1 1 2 1 1 1 12", "12 0 0 0 1 1 2 1 1 0 3",
    "13 -1 -1 -1 1 1 1 2 2 24", "14 0 0 0 1 1 1 1 1", "15 0 0 0 4 4 0 2 2", "99 1 2 3",
]
def model(count, body):
    return ("100\n%s\n" % count + "\n".join(body) + "\n").encode()
open(corpus + "/every_kind", "wb").write(model(len(lines), lines))
open(corpus + "/huge_count", "wb").write(model(2**31 - 1, lines[:3]))
open(corpus + "/many_steps", "wb").write(model(2, ["11 0 0 0 1 1 1 1 1 1 2147483647", "13 0 0 0 1 1 1 1 1 -5"]))
open(corpus + "/open_primitive", "wb").write(model(3, ["0 6", "2 nan inf -inf", "2 1e40 -1e40 0"]))
PY
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_model" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=8192 -print_final_stats=1 "$CORPUS"
