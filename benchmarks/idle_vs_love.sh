#!/usr/bin/env bash
# idle_vs_love.sh <runner> [rounds] [seconds]: the main thread's CPU a frame of
# the game idle at 60 frames a second, in a window and headless, against its
# anchor, LOVE 11's idle loop paced at 60 frames a second without vertical sync
# (Debian package love, benchmarks/anchors/love_idle), interleaved in one run
# under one Xvfb display. <runner> is the built velmora program.
set -euo pipefail
source "$(dirname "$0")/love_anchor.sh"
RUNNER="$(realpath "$1")"
ROUNDS="${2:-3}"
SECONDS_MEASURED="${3:-10}"
on_one_display "$@"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The main thread's CPU nanoseconds (its schedstat's first field).
cpu_ns() { cut -d' ' -f1 "/proc/$1/task/$1/schedstat"; }
# ours <label> [runner options]: CPU a frame over SECONDS_MEASURED after two
# seconds of start-up, at the game's 60 frames a second.
ours() {
  local label="$1"; shift
  (cd "$WORK" && exec "$RUNNER" -noaudio "$@" >/dev/null 2>&1) &
  local pid=$!
  sleep 2
  local a; a=$(cpu_ns "$pid")
  sleep "$SECONDS_MEASURED"
  local b; b=$(cpu_ns "$pid")
  kill -INT "$pid"; wait "$pid" || true
  python3 -c "print('$label', ($b - $a) / 1000 / ($SECONDS_MEASURED * 60))"
}
for _ in $(seq "$ROUNDS"); do
  ours window
  ours headless -headless
  love "$ROOT/benchmarks/anchors/love_idle" $((SECONDS_MEASURED * 60)) 2>/dev/null | grep '^love' |
    sed -E 's/.*cpu_us=([0-9.]+).*/love \1/'
done | python3 -c '
import sys, statistics
times = {}
for line in sys.stdin:
    who, us = line.split()
    times.setdefault(who, []).append(float(us))
love = statistics.median(times["love"])
print(f"LOVE idle loop: {love:.0f} us of main-thread CPU a frame")
for who in ("window", "headless"):
    ours = statistics.median(times[who])
    print(f"ours, {who}: {ours:.0f} us a frame, ratio {ours / love:.2f}")
'
