#!/usr/bin/env bash
# Fuzzes the zip and CSV readers (zip_unzip, load_csv) for a bounded time
# under AddressSanitizer and UndefinedBehaviorSanitizer, seeded with small
# archives (plain, with a "../" entry and a link) and CSV texts.
#   fuzz/run_archive_fuzz.sh [seconds=60] [build-dir=build/fuzz]
# Exits non-zero when an input crashes a reader, writes outside the target
# folder or unpacks past the bound (the input is left in the build directory).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
DIR="${2:-$ROOT/build/fuzz}"
source "$ROOT/fuzz/fuzz_build.sh" fuzz_archive
CORPUS="$DIR/archive_corpus"
mkdir -p "$CORPUS"
printf '\001a,b\r\n"x,""y""",2\n' > "$CORPUS/csv"
printf '\001,,,\n\n\n"' > "$CORPUS/csv_edges"
# Archives: the selector byte 0, then the zip made by Python's zipfile.
python3 - "$CORPUS" <<'PY'
import io, sys, zipfile
def save(name, entries, link=None):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for entry, text in entries:
            z.writestr(entry, text)
        if link:
            info = zipfile.ZipInfo(link)
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, "/etc")
    open(sys.argv[1] + "/" + name, "wb").write(b"\0" + data.getvalue())
save("zip_plain", [("a.txt", "alpha"), ("d/b.txt", "beta" * 50)])
save("zip_escape", [("../up.txt", "up"), ("/abs.txt", "abs")], link="escape")
PY
cd "$DIR"
ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0 "$DIR/fuzz_archive" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -print_final_stats=1 "$CORPUS"
