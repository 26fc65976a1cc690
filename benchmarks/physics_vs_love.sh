#!/usr/bin/env bash
# physics_vs_love.sh <build-dir> [rounds]: bench_physics against its anchor,
# LOVE 11's love.physics (Debian package love, benchmarks/anchors/love_physics),
# interleaved in one run: main-thread CPU per step of 1,000 boxes falling into a
# pile over 600 steps, for the room's physics stage, the bare library world
# with the room's iteration counts (10 and 10) and with LOVE's (8 and 3), and
# LOVE at the room's counts and at its own; the ratios (below 1: faster).
set -euo pipefail
source "$(dirname "$0")/love_anchor.sh"
BUILD="$1"
ROUNDS="${2:-3}"
for _ in $(seq "$ROUNDS"); do
  "$BUILD/benchmarks/bench_physics" 2>/dev/null | grep -E 'BM_(PhysicsRoomStep|Box2DStep)' |
    sed -E 's/BM_PhysicsRoomStep.*us_per_step=([0-9.k]+).*/room \1/; s/BM_Box2DStep\/10\/10.*us_per_step=([0-9.k]+).*/bare \1/;
           s/BM_Box2DStep\/8\/3.*us_per_step=([0-9.k]+).*/bare83 \1/'
  love "$ROOT/benchmarks/anchors/love_physics" 10 10 2>/dev/null | grep '^love' | sed -E 's/.*us_per_step=([0-9.]+).*/love1010 \1/'
  love "$ROOT/benchmarks/anchors/love_physics" 2>/dev/null | grep '^love' | sed -E 's/.*us_per_step=([0-9.]+).*/love \1/'
done | python3 -c '
import sys, statistics
def number(t): return float(t[:-1]) * 1000 if t.endswith("k") else float(t)
times = {}
for line in sys.stdin:
    who, value = line.split()
    times.setdefault(who, []).append(number(value))
m = {who: statistics.median(v) for who, v in times.items()}
room, bare, bare83, love, love1010 = m["room"], m["bare"], m["bare83"], m["love"], m["love1010"]
print(f"room {room:.0f} us, bare library {bare:.0f} us (at 8/3: {bare83:.0f} us), "
      f"LOVE {love1010:.0f} us at 10/10 and {love:.0f} us at 8/3 a step")
print(f"at equal iterations (10/10): room / LOVE {room / love1010:.2f}, bare library / LOVE {bare / love1010:.2f}")
print(f"room at 10/10 / LOVE at its 8/3 {room / love:.2f}; room / bare library {room / bare:.2f}; "
      f"bare at 8/3 / LOVE at 8/3 {bare83 / love:.2f}")
'
