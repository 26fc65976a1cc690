#!/usr/bin/env bash
# Fuzzes the skeleton runtime's atlas and JSON readers, and the posing,
# animation and bounds of what they read, for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer.
#   fuzz/run_skeleton_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
# Exits non-zero when a text crashes the runtime or reads out of bounds.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_skeleton
CORPUS="$DIR/skeleton_corpus"
mkdir -p "$CORPUS"
# Seeds: an atlas, a zero byte, then the skeleton (the runtime tests' fixture and a weighted mesh).
ATLAS=$'page.png\nsize: 64, 64\nbody\n  rotate: false\n  xy: 0, 16\n  size: 32, 16\n  orig: 32, 16\n  offset: 0, 0\n  index: -1\n'
seed() { { printf '%s' "$ATLAS"; printf '\0'; printf '%s' "$2"; } > "$CORPUS/$1"; }
seed fixture '{"bones":[{"name":"root"},{"name":"arm","parent":"root","x":10}],
"slots":[{"name":"body","bone":"arm","attachment":"body"},{"name":"hit","bone":"root","attachment":"box","color":"ff000080"}],
"skins":{"default":{"body":{"body":{"x":16,"width":32,"height":16}},"hit":{"box":{"type":"boundingbox","vertexCount":3,"vertices":[0,0,5,0,0,5]}}}},
"events":{"step":{"int":7}},
"animations":{"swing":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90,"curve":"stepped"}],
"translate":[{"time":0.5,"x":3}],"scale":[{"time":0,"x":2,"y":1}]}},
"slots":{"body":{"attachment":[{"time":0.2,"name":null},{"time":0.4,"name":"body"}],"color":[{"time":0,"color":"ffffffff"}]}},
"events":[{"time":0.5,"name":"step","string":"left"}]}}}'
seed mesh '{"bones":[{"name":"root"},{"name":"b","parent":"root","x":10}],
"slots":[{"name":"s","bone":"root","attachment":"m"}],
"skins":[{"name":"default","attachments":{"s":{"m":{"type":"mesh","path":"body","uvs":[0,0,1,0,1,1],"triangles":[0,1,2],
"vertices":[1,0,0,0,1,2,0,4,0,0.5,1,4,0,0.5,1,1,0,2,1]}}}}]}'
# Each script runs in a folder of its own: the workers' logs (fuzz-<n>.log) and
# crashing inputs land there, so two scripts sharing a build folder keep theirs apart.
mkdir -p "$DIR/skeleton_run"
cd "$DIR/skeleton_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_skeleton" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
