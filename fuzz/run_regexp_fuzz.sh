#!/usr/bin/env bash
# Fuzzes RegExp construction from game data (pattern, flags, then a subject
# matched by exec, test, match, search, replace and split) for a bounded time
# under AddressSanitizer and UndefinedBehaviorSanitizer. Every match runs
# under PCRE's match limits, so a slow input is a finding too (-timeout).
#   fuzz/run_regexp_fuzz.sh [seconds=60] [build-dir=build/fuzz] [workers=1]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
WORKERS="${3:-1}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_regexp
CORPUS="$DIR/regexp_corpus"
mkdir -p "$CORPUS"
seed() { printf "$2" > "$CORPUS/$1"; }
seed groups '(a)?(b)\ng\nab b aab'
seed classes '[a-z]+\\d*\\s\ngim\nHello w0rld 42'
seed nested '((a|b)*c)+$\nm\nabcabc\\nabbc'
seed empty 'x*\ng\nxyz'
mkdir -p "$DIR/regexp_run"
cd "$DIR/regexp_run"
ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz_regexp" -max_total_time="$SECONDS_TO_RUN" -max_len=1024 -timeout=10 \
  -workers="$WORKERS" -jobs="$WORKERS" -print_final_stats=1 "$CORPUS"
