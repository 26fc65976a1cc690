#!/usr/bin/env bash
# Command 2: installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build (build/test)
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build, pools off (build/asan)
# Tests that need a display run under one Xvfb server started here. -noreset keeps
# the server from resetting whenever its last client leaves: a test connecting
# during such a reset loses its connection, and Xlib then exits the process.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
DIR="$ROOT/build/test"; OPTS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BUILD_BENCHMARKS=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  DIR="$ROOT/build/asan"; OPTS=(-DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=ON -DVL_BUILD_BENCHMARKS=OFF)
fi
"$ROOT/scripts/build.sh" "$DIR" "${OPTS[@]}"
cd "$DIR"
# Leaks inside system libraries (D-Bus, X11, Mesa, SDL) are not ours.
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --parallel "$(nproc)" --timeout 300
