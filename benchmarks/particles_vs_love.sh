#!/usr/bin/env bash
# particles_vs_love.sh <build-dir> [rounds]: bench_particles against its anchor,
# LOVE 11's ParticleSystem (Debian package love, benchmarks/anchors/love_particles),
# interleaved in one run under one Xvfb display: main-thread CPU per frame of the
# update and of the drawing for 10,000 live particles, and the ratios (below 1:
# faster than LOVE).
set -euo pipefail
source "$(dirname "$0")/love_anchor.sh"
BUILD="$1"
ROUNDS="${2:-3}"
on_one_display "$@"
for _ in $(seq "$ROUNDS"); do
  "$BUILD/benchmarks/bench_particles" --benchmark_min_time=2 2>/dev/null | grep BM_ParticleFrame |
    sed -E 's/.*draw_us=([0-9.k]+).*update_us=([0-9.k]+).*/ours \2 \1/'
  love "$ROOT/benchmarks/anchors/love_particles" 300 2>/dev/null | grep '^love' |
    sed -E 's/.*update_us=([0-9.]+) draw_us=([0-9.]+).*/love \1 \2/'
done | python3 -c '
import sys, statistics
def number(t): return float(t[:-1]) * 1000 if t.endswith("k") else float(t)
times = {"ours": ([], []), "love": ([], [])}
for line in sys.stdin:
    who, update, draw = line.split()
    times[who][0].append(number(update)); times[who][1].append(number(draw))
for i, part in enumerate(("update", "draw")):
    ours, love = statistics.median(times["ours"][i]), statistics.median(times["love"][i])
    print(f"{part}: ours {ours:.0f} us, LOVE {love:.0f} us a frame, ratio {ours / love:.2f}")
total = [statistics.median(times[w][0]) + statistics.median(times[w][1]) for w in ("ours", "love")]
print(f"update + draw: ratio {total[0] / total[1]:.2f}")
'
