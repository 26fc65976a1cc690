#!/usr/bin/env bash
# Fuzzes the font readers (font files through FreeType, texts through the
# layout) for a bounded time under AddressSanitizer and UndefinedBehaviorSanitizer,
# seeded with Debian font files and a few texts.
#   fuzz/run_font_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes a reader (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_font
CORPUS="$DIR/font_corpus"
mkdir -p "$CORPUS"
# Font files (first byte even) and texts (first byte odd).
for font in DejaVuSans.ttf DejaVuSansMono.ttf; do
  { printf '\x00\x01\x0c'; cat "/usr/share/fonts/truetype/dejavu/$font"; } > "$CORPUS/$font"
done
printf '\x00\x01\x0c' > "$CORPUS/empty_font" # an empty font file
printf '\x01\x20\x00Hello\r\nworld#and a long line that wraps   here\xe2\x96\xaf\xff' > "$CORPUS/text1"
printf '\x03\x05\x01a\\#b#c\n\rd\r\re' > "$CORPUS/text2"
cd "$DIR"
ASAN_OPTIONS=detect_leaks=0 "$DIR/fuzz_font" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=1048576 -print_final_stats=1 "$CORPUS"
