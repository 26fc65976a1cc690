#!/usr/bin/env bash
# Command 2: installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build (build/test)
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build, pools off (build/asan)
# Tests that need a display run under one Xvfb server started here. -noreset keeps
# the server from resetting whenever its last client leaves: a test connecting
# during such a reset loses its connection, and Xlib then exits the process.
# -maxclients: on a machine with many cores, the parallel tests' connections
# (several per process with OpenGL) can pass the server's default of 256.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
DIR="$ROOT/build/test"; OPTS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BUILD_BENCHMARKS=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  DIR="$ROOT/build/asan"; OPTS=(-DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=ON -DVL_BUILD_BENCHMARKS=OFF)
fi
"$ROOT/scripts/build.sh" "$DIR" "${OPTS[@]}"
cd "$DIR"
# Each test process with OpenGL starts Mesa's rasteriser threads (one per core
# by default); with one process per core that is cores squared threads, which
# a many-core machine's process limits may refuse. Four per process suffice.
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
# Leaks inside system libraries (D-Bus, X11, Mesa, SDL) are not ours.
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
# The output of one test in the last run's log.
test_output() {
  awk -v n="$1" '$0 ~ "Testing: "n"$" {on=1} on {print} on && $0 ~ "^\""n"\" end time" {exit}' \
    Testing/Temporary/LastTest.log
}
status=0
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -maxclients 2048")
"${XVFB[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 || status=$?
# The failed tests' own output once more at the very end (the last 60 lines of
# each), where a log cut to its tail still shows why they failed.
if [[ $status -ne 0 && -s Testing/Temporary/LastTestsFailed.log ]]; then
  while IFS=: read -r _ name; do
    echo "===== output of $name"
    test_output "$name" | tail -n 60
  done < Testing/Temporary/LastTestsFailed.log
fi
exit $status
