#!/usr/bin/env bash
# Runs the threaded tests under ThreadSanitizer: the audio mixer and its
# devices (test_audio) and the sound engine's Ogg decoding threads, streams
# and sync groups (test_sound).
#   scripts/test_tsan.sh [gtest filter]     build in build/tsan; exits non-zero on a race
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/build/tsan"
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_TSAN=ON -DVL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$DIR" --target test_audio test_sound --parallel "${VL_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp"
for program in test_audio test_sound; do
  xvfb-run -a "$DIR/tests/$program" --gtest_filter="${1:-*}"
done
