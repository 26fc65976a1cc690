#!/usr/bin/env bash
# Sourced by the fuzz scripts: configures the clang-14 fuzz build (ASan + UBSan)
# in $DIR and builds the given targets (VL_JOBS parallel jobs, all cores by
# default). VL_FUZZ_PREBUILT=1 uses the targets already built in $DIR, so that
# long runs are not rebuilt under them while the sources change. A relative
# $DIR becomes absolute, as the scripts run the targets from inside it.
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
if [[ "${VL_FUZZ_PREBUILT:-0}" == 1 ]]; then
  return 0
fi
"$ROOT/scripts/setup.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=ON -DVL_FUZZ=ON -DVL_BUILD_TESTS=OFF -DVL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$DIR" --target "$@" --parallel "${VL_JOBS:-$(nproc)}"
