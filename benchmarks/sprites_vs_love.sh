#!/usr/bin/env bash
# sprites_vs_love.sh <build-dir> [rounds]: bench_sprites against its anchor,
# LOVE 11 drawing the same scene (Debian package love, benchmarks/anchors/love_sprites),
# alternately in one run under one Xvfb display, at 1,000 and 10,000 sprites:
# medians per frame of the main thread's CPU, the wall time and the draw
# calls' CPU, and the ratios (below 1: faster than LOVE).
set -euo pipefail
source "$(dirname "$0")/love_anchor.sh"
BUILD="$1"
ROUNDS="${2:-3}"
on_one_display "$@"
for _ in $(seq "$ROUNDS"); do
  for n in 1000 10000; do
    "$BUILD/benchmarks/bench_sprites" --benchmark_filter="BM_SpriteFrame/$n/" 2>/dev/null | grep BM_SpriteFrame |
      sed -E "s/.*cpu_us=([0-9.k]+).*draw_us=([0-9.k]+).*wall_us=([0-9.k]+).*/ours $n \1 \3 \2/"
    love "$ROOT/benchmarks/anchors/love_sprites" "$n" 300 2>/dev/null | grep '^love' |
      sed -E "s/.*cpu_us=([0-9.]+) wall_us=([0-9.]+) draw_us=([0-9.]+).*/love $n \1 \2 \3/"
  done
done | python3 -c '
import sys, statistics
def number(t): return float(t[:-1]) * 1000 if t.endswith("k") else float(t)
times = {}
for line in sys.stdin:
    who, n, cpu, wall, draw = line.split()
    times.setdefault((who, n), []).append((number(cpu), number(wall), number(draw)))
for n in ("1000", "10000"):
    for i, part in enumerate(("main-thread CPU", "wall time", "draw calls CPU")):
        ours = statistics.median(t[i] for t in times[("ours", n)])
        love = statistics.median(t[i] for t in times[("love", n)])
        print(f"{n} sprites, {part}: ours {ours:.0f} us, LOVE {love:.0f} us a frame, ratio {ours / love:.2f}")
'
