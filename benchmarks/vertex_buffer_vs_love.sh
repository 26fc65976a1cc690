#!/usr/bin/env bash
# vertex_buffer_vs_love.sh <build-dir> [rounds]: bench_vertex_buffer against
# its anchor, LOVE 11 drawing the same 100,000 vertices as a Mesh (Debian
# package love, benchmarks/anchors/love_vertices), alternately in one run
# under one Xvfb display: a frozen buffer against a static mesh, and the
# buffer written each frame through the vertex_* built-ins (checking and
# fast writers) against Mesh:setVertices. Medians per frame of the main
# thread's CPU, the wall time and the drawing's CPU, and the ratios (below 1:
# faster than LOVE).
set -euo pipefail
source "$(dirname "$0")/love_anchor.sh"
BUILD="$1"
ROUNDS="${2:-3}"
on_one_display "$@"
for _ in $(seq "$ROUNDS"); do
  "$BUILD/benchmarks/bench_vertex_buffer" --benchmark_filter='BM_FrozenBuffer' 2>/dev/null | grep '^BM_' |
    sed -E "s/.*cpu_us=([0-9.k]+).*draw_us=([0-9.k]+).*wall_us=([0-9.k]+).*/ours frozen \1 \3 \2/"
  love "$ROOT/benchmarks/anchors/love_vertices" frozen 30 2>/dev/null | grep '^love' |
    sed -E "s/.*cpu_us=([0-9.]+) wall_us=([0-9.]+) draw_us=([0-9.]+).*/love frozen \1 \2 \3/"
  for writers in 0 1; do
    "$BUILD/benchmarks/bench_vertex_buffer" --benchmark_filter="BM_BuiltEachFrame/$writers/" 2>/dev/null | grep '^BM_' |
      sed -E "s/.*cpu_us=([0-9.k]+).*draw_us=([0-9.k]+).*wall_us=([0-9.k]+).*/ours built$writers \1 \3 \2/"
  done
  love "$ROOT/benchmarks/anchors/love_vertices" built 20 2>/dev/null | grep '^love' |
    sed -E "s/.*cpu_us=([0-9.]+) wall_us=([0-9.]+) draw_us=([0-9.]+).*/love built \1 \2 \3/"
done | python3 -c '
import sys, statistics
def number(t): return float(t[:-1]) * 1000 if t.endswith("k") else float(t)
times = {}
for line in sys.stdin:
    who, mode, cpu, wall, draw = line.split()
    times.setdefault((who, mode), []).append((number(cpu), number(wall), number(draw)))
for ours, love, what in (("frozen", "frozen", "frozen buffer"), ("built0", "built", "built each frame, checking writers"),
                         ("built1", "built", "built each frame, fast writers")):
    for i, part in enumerate(("main-thread CPU", "wall time", "drawing CPU")):
        o = statistics.median(t[i] for t in times[("ours", ours)])
        l = statistics.median(t[i] for t in times[("love", love)])
        print(f"{what}, {part}: ours {o:.0f} us, LOVE {l:.0f} us a frame, ratio {o / l:.2f}")
'
