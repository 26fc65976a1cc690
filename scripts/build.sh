#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds
# (VL_JOBS sets the number of parallel jobs; all cores by default).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$1"; shift
cmake -S "$ROOT" -B "$DIR" -G Ninja "$@" >/dev/null
cmake --build "$DIR" --parallel "${VL_JOBS:-$(nproc)}"
