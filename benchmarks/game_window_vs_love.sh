#!/usr/bin/env bash
# game_window_vs_love.sh <build-dir> [rounds] [seconds]: the game as a player
# gets it, in a 1280 x 720 window (the game goes full screen on one Xvfb screen
# of that size, Mesa's software rasteriser drawing), at the title and in play,
# against its anchor: LOVE 11 shading the same pixels a frame at 60 frames a
# second (benchmarks/anchors/love_pixels), interleaved in one run under one
# display. For each side: CPU milliseconds a step over all the process's
# threads and of its main thread (from /proc), steps a second, and shaded
# pixels a frame (Mesa's pipeline statistics, GALLIUM_HUD=ps-invocations, in a
# run of its own first). The title: the game started without keys, measured
# from its 450th step on, the title and its prompt shown (its steps counted by
# the growth of a "-record" file, one record a step). Play: letter_and_ladder.rec played back ("-playback", the
# recording written by velmora_recording), measured from the end of its
# opening (step 857: the player out of the start area, walking through the
# passage), its steps counted by the recording's read position.
set -euo pipefail
VL_LOVE_SCREEN=1280x720x24
source "$(dirname "$0")/love_anchor.sh"
BUILD="$(realpath "$1")"
ROUNDS="${2:-3}"
SECONDS_MEASURED="${3:-5}"
RUNNER="$BUILD/velmora"
[ -x "$RUNNER" ] && [ -x "$BUILD/tests/velmora_recording" ] ||
  { echo "game_window_vs_love: build velmora and velmora_recording in $BUILD first" >&2; exit 1; }
on_one_display "$@"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
SAVE="$WORK/data/Tarvo & Mirlen's Open Field"
mkdir -p "$SAVE"
"$BUILD/tests/velmora_recording" letter_and_ladder.rec "$SAVE"
RECORD_BYTES=3034
OPENING=857
TITLE=450
TICK=$(getconf CLK_TCK)

# CPU seconds of a process over all its threads, or of its main thread alone.
process_cpu() { awk -v t="$TICK" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }
main_cpu() { awk -v t="$TICK" '{ print ($14 + $15) / t }' "/proc/$1/task/$1/stat"; }
# Steps the game has run: the title's recording's records written, or the
# play's recording's records read (the read position of its open file).
title_steps() { echo $(($(stat -c %s "$SAVE/title.rec" 2>/dev/null || echo 0) / RECORD_BYTES)); }
play_steps() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    if [ "$(readlink "$fd")" = "$SAVE/letter_and_ladder.rec" ]; then
      echo $(($(awk '/^pos:/ { print $2 }' "/proc/$1/fdinfo/${fd##*/}") / RECORD_BYTES))
      return
    fi
  done
  echo 0
}
# run_game <title|play> <extra environment...>: starts the game in the window;
# its pid in GAME.
run_game() {
  local what="$1"; shift
  local options=(-noaudio -record title.rec)
  [ "$what" = play ] && options=(-noaudio -playback letter_and_ladder.rec)
  rm -f "$SAVE/title.rec"
  (cd "$WORK" && exec env XDG_DATA_HOME="$WORK/data" "$@" "$RUNNER" "${options[@]}" >/dev/null 2>&1) &
  GAME=$!
}
# wait_steps <title|play> <steps>: until the game has run that many steps.
wait_steps() {
  while [ "$("$1"_steps "$GAME")" -lt "$2" ]; do
    kill -0 "$GAME" 2>/dev/null || { echo "game_window_vs_love: the game ended early" >&2; exit 1; }
    sleep 0.1
  done
}
from_step() { [ "$1" = play ] && echo $OPENING || echo $TITLE; }
stop_game() { kill -INT "$GAME" 2>/dev/null || true; wait "$GAME" 2>/dev/null || true; }
# ours <title|play>: "<what> cpu_ms main_ms steps_a_second" over SECONDS_MEASURED.
ours() {
  run_game "$1"
  wait_steps "$1" "$(from_step "$1")"
  local s0 c0 m0 t0 s1 c1 m1 t1
  s0=$("$1"_steps "$GAME"); c0=$(process_cpu "$GAME"); m0=$(main_cpu "$GAME"); t0=$(date +%s.%N)
  sleep "$SECONDS_MEASURED"
  s1=$("$1"_steps "$GAME"); c1=$(process_cpu "$GAME"); m1=$(main_cpu "$GAME"); t1=$(date +%s.%N)
  stop_game
  python3 -c "
steps = $s1 - $s0
print('$1', ($c1 - $c0) / steps * 1e3, ($m1 - $m0) / steps * 1e3, steps / ($t1 - $t0))"
}
# pixels <title|play>: shaded pixels a frame, the median of Mesa's values over
# SECONDS_MEASURED.
pixels() {
  rm -rf "$WORK/hud" && mkdir "$WORK/hud"
  run_game "$1" GALLIUM_HUD=ps-invocations GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_DUMP_DIR="$WORK/hud"
  wait_steps "$1" "$(from_step "$1")"
  local before; before=$(wc -l < "$WORK/hud/ps_invocations")
  sleep "$SECONDS_MEASURED"
  stop_game
  tail -n +$((before + 1)) "$WORK/hud/ps_invocations" | python3 -c "
import sys, statistics
print(int(statistics.median(float(v) for v in sys.stdin.read().split())))"
}
# love <pixels>: the anchor's "love cpu_ms steps_a_second" at that many pixels a frame.
love_at() {
  love "$ROOT/benchmarks/anchors/love_pixels" "$1" $((SECONDS_MEASURED * 60)) 2>/dev/null | grep '^love' |
    sed -E 's/.*cpu_ms=([0-9.]+) steps=([0-9.]+).*/\1 \2/'
}

declare -A PIXELS
for what in title play; do
  PIXELS[$what]=$(pixels "$what")
  echo "$what: ${PIXELS[$what]} shaded pixels a frame ($(python3 -c "print(round(${PIXELS[$what]} / (1280 * 720), 2))") times the window)"
done
for _ in $(seq "$ROUNDS"); do
  for what in title play; do
    ours "$what"
    echo "love_$what 0 $(love_at "${PIXELS[$what]}")" | awk '{ print $1, $3, $2, $4 }'
  done
done | python3 -c '
import sys, statistics
runs = {}
for line in sys.stdin:
    who, cpu, main, rate = line.split()
    runs.setdefault(who, []).append((float(cpu), float(main), float(rate)))
for what in ("title", "play"):
    ours, love = runs[what], runs["love_" + what]
    cpu = statistics.median(r[0] for r in ours)
    main = statistics.median(r[1] for r in ours)
    rate = statistics.median(r[2] for r in ours)
    anchor = statistics.median(r[0] for r in love)
    anchor_rate = statistics.median(r[2] for r in love)
    print(f"{what}: {cpu:.1f} ms of CPU a step over all threads (main thread {main:.1f}), {rate:.1f} steps a second;"
          f" LOVE at the same pixels {anchor:.1f} ms, {anchor_rate:.1f} a second; ratio {cpu / anchor:.2f}")
'
