#!/usr/bin/env bash
# Fuzzes the vector data reader (vector sprite records and ".obs" files; the
# model then adopted by a sprite, drawn with fringes and clips on the recording
# device, and its items tested and drawn one by one) for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, seeded with blocks of
# versions 4, 7 and 8: solid, gradient and bitmap fills, bitmaps of the
# colour-mapped and direct kinds, fringes, a clip object and run-length masks,
# and the inputs kept in fuzz/corpus/vector.
#   fuzz/run_vector_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_vector
CORPUS="$DIR/vector_corpus"
mkdir -p "$CORPUS"
python3 - "$CORPUS" <<'PY'
import struct, sys
corpus = sys.argv[1]
W = lambda *ws: b"".join(struct.pack("<i" if w < 0 else "<I", w) for w in ws)
F = lambda *fs: b"".join(struct.pack("<f", f) for f in fs)
IDENTITY = F(1, 0, 0, 0, 1, 0, 0, 0, 1)
def header(version):
    return W(0) if version == 4 else W(0x80000000, version)
def mesh(version, fill, line):
    counts = [3, 1, 1, 3, 1] + ([2, 3] if version >= 5 else []) + ([1, 3] if version >= 6 else [])
    out = W(0, fill, line, *counts)
    out += F(0, 0, 400, 0, 0, 400) + W(0, 1) + W(0, 1, 2) + F(0, 0, 40, 0, 0, 40) + W(0, 1, 2)
    if version >= 5: out += W(0, 1, 1, 2) + F(-1, -1, 1, -1, -1, 1)
    if version >= 6: out += W(0, 1) + F(0, 1, 1, 0, 1, 1)
    return out
def shape(version, item_id, fills):
    out = W(1, item_id) + F(0, 0, 0, 0) + W(1) + W(len(fills), 1, len(fills))
    for f in fills: out += f
    out += W(0xFF0000FF)
    for k in range(len(fills)): out += mesh(version, k, 0 if k == 0 else -1)
    return out
def gradient(version, kind):
    out = W(2, kind) + (W(-1) if version >= 8 else b"") + F(0.01, 0, 0, 0, 0.01, 0, 0, 0, 1)
    return out + W(2, 0, 0xFF000000, 255, 0xFFFFFFFF)
def timeline(frames, masks, mw, mh, clip):
    out = W(0, len(frames)) + F(0, 400, 0, 400) + W(len(masks), mw, mh)
    for objects in frames:
        out += W(len(objects)) + F(0, 400, 0, 400)
        for (item, depth, clip_depth) in objects:
            out += W(1, item, depth, clip_depth, 256, 256, 256, 256, 0, 0, 0, 0) + F(0, 0, 0, 0) + IDENTITY
    for runs in masks:
        out += W(len(runs)) + bytes(runs) + b"\0" * (-len(runs) % 4)
    return out
def write(name, data): open(corpus + "/" + name, "wb").write(data)
v = 8
write("triangle_v8", header(v) + W(2) + shape(v, 7, [W(1, 0xFF00FF00)]) + shape(v, 9, [gradient(v, 1)])
      + timeline([[(0, 1, 3), (1, 2, 0), (0, 4, 0)], [(1, 1, 0)]], [], 0, 0, True))
v = 7
direct = W(2, 11, 6, 2, 2, 16, 0, 0) + W(0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF)
mapped = W(2, 12, 5, 2, 2, 8, 0, 8) + bytes([0, 1, 0, 0, 1, 0, 0, 0]) + W(0xFF0000FF, 0x8000FF00)
bitmap_fill = W(3, 0, 11) + IDENTITY
write("bitmaps_v7", header(v) + W(3) + direct + mapped + shape(v, 5, [gradient(v, 0), bitmap_fill])
      + timeline([[(2, 1, 0)]], [[0x85, 0x05, 0x83]], 4, 4, False))
v = 4
write("plain_v4", header(v) + W(1) + shape(v, 3, [W(1, 0xFFFFFFFF)]) + timeline([[(0, 1, 0)], [], [(0, 1, 0)]], [], 0, 0, False))
PY
# Inputs that once found faults.
if [[ -d "$ROOT/fuzz/corpus/vector" ]]; then cp -n "$ROOT/fuzz/corpus/vector/"* "$CORPUS/" 2>/dev/null || true; fi
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_vector" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=8192 -print_final_stats=1 "$CORPUS"
