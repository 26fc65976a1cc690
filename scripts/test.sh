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
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
# The output of one test in the last run's log.
test_output() {
  awk -v n="$1" '$0 ~ "Testing: "n"$" {on=1} on {print} on && $0 ~ "^\""n"\" end time" {exit}' \
    Testing/Temporary/LastTest.log
}
status=0
XVFB=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -maxclients 2048")
"${XVFB[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 300 || status=$?
# LeakSanitizer's stop-the-world tracer can crash itself at the exit of a
# process that drew through Mesa, after the test has passed (seen with Mesa's
# rectangle path, which sanitizer builds therefore avoid). When that crash is
# the only fault of every failed test, those tests run once more; any other
# failure stands as it is.
if [[ $status -ne 0 && -s Testing/Temporary/LastTestsFailed.log ]]; then
  only_tracer=1
  while IFS=: read -r _ name; do
    out=$(test_output "$name")
    if ! grep -q "^\[  PASSED  \] 1 test" <<<"$out" || ! grep -q "Tracer caught signal" <<<"$out" ||
      ! grep -q "LeakSanitizer has encountered a fatal error" <<<"$out"; then
      only_tracer=0
    fi
  done < Testing/Temporary/LastTestsFailed.log
  if [[ $only_tracer -eq 1 ]]; then
    echo "===== LeakSanitizer's tracer crashed after these tests passed; running them once more:"
    cat Testing/Temporary/LastTestsFailed.log
    status=0
    "${XVFB[@]}" ctest --output-on-failure --rerun-failed --timeout 300 || status=$?
  fi
fi
# The failed tests' own output once more at the very end (the last 60 lines of
# each), where a log cut to its tail still shows why they failed.
if [[ $status -ne 0 && -s Testing/Temporary/LastTestsFailed.log ]]; then
  while IFS=: read -r _ name; do
    echo "===== output of $name"
    test_output "$name" | tail -n 60
  done < Testing/Temporary/LastTestsFailed.log
fi
exit $status
