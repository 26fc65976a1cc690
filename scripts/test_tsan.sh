#!/usr/bin/env bash
# Runs the threaded tests (the audio mixer and its devices) under ThreadSanitizer.
#   scripts/test_tsan.sh [gtest filter]     build in build/tsan; exits non-zero on a race
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/build/tsan"
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_TSAN=ON -DVL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$DIR" --target test_audio --parallel "${VL_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
exec xvfb-run -a "$DIR/tests/test_audio" --gtest_filter="${1:-*}"
