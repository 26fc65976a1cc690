#!/usr/bin/env bash
# Fuzzes the shader reader (SHDR records and the translation of their
# programs) for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded with a chunk of two shaders and with
# programs straight.
#   fuzz/run_shader_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes the reader (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_shader
CORPUS="$DIR/shader_corpus"
mkdir -p "$CORPUS"
python3 - "$CORPUS" <<'PY'
import struct, sys
corpus = sys.argv[1]
vertex = b"""#define WVP 4
float4x4 vl_Matrices[5];
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0)
{ VS_OUT o; o.pos = mul(vl_Matrices[WVP], pos); o.col = col; o.uv = uv * 2 - 1; return o; }
"""
pixel = b"""sampler2D vl_BaseTexture : register(s0);
float4 tint : register(c2);
float3x3 m;
int n;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{ float4 c = tex2D(vl_BaseTexture, uv) * col; for (int k = 0; k < n; ++k) c.rgb = mul(m, c.rgb); clip(c.a - 0.5); return lerp(c, tint, saturate(dot(c.rgb, 1))); }
"""
# A block: 8 bytes standing for the chunk header, then the chunk (count,
# record offsets), the records and their texts; offsets count from the block.
def block(shaders):
    data = bytearray(b"SHDR\0\0\0\0")
    data += struct.pack("<I", len(shaders)) + b"\0\0\0\0" * len(shaders)
    texts = []
    def text(s):
        texts.append(s)
        return len(texts) - 1
    records = []
    for name, kind, vs, ps in shaders:
        records.append([text(name), kind] + [0] * 4 + [text(vs) if vs else None, text(ps) if ps else None, 0, 0, 1, text(b"in_Position")])
    starts = []
    for r in records:
        starts.append(len(data))
        data += b"\0" * 4 * len(r)
    places = []
    for t in texts:
        data += struct.pack("<I", len(t))
        places.append(len(data))
        data += t + b"\0"
    for i, r in enumerate(records):
        struct.pack_into("<I", data, 12 + 4 * i, starts[i])
        words = []
        for k, v in enumerate(r):
            if k in (0, 6, 7, 11):
                words.append(places[v] if v is not None else 0)
            else:
                words.append(v if v is not None else 0)
        struct.pack_into("<" + "I" * len(words), data, starts[i], *words)
    return bytes(data)
open(corpus + "/chunk", "wb").write(b"\0" + block([(b"sh_tint", 2, vertex, pixel), (b"sh_empty", 1, vertex, None)]))
open(corpus + "/programs", "wb").write(b"\1" + vertex + b"\1" + pixel)
vertex_reads = b"""float4x4 vl_Matrices[5];
sampler2D heights : register(s1);
struct Out { float4 pos : POSITION; float4 col : COLOR0; float fog : FOG; };
Out main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{ Out o; float4 h = tex2Dlod(heights, float4(uv, 0, 1)); o.pos = mul(vl_Matrices[4], pos + h.r); o.col = lit(h.r, h.g, 4) + dst(h, pos); o.fog = h.b; return o; }
"""
pixel_bits = b"""float4 main(float4 col : COLOR0) : COLOR0
{ float3 e; float3 m = frexp(col.rgb * 100, e); return float4(ldexp(m, e - 1), col.a); }
"""
open(corpus + "/intrinsics", "wb").write(b"\1" + vertex_reads + b"\1" + pixel_bits)
open(corpus + "/bad_registers", "wb").write(b"\1" + vertex + b"\1" + b"float4 a : register(c0); float4 b[2] : register(c0);\nfloat4 main() : COLOR0 { return a + b[1]; }")
PY
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_shader" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=16384 -print_final_stats=1 "$CORPUS"
