# Sourced by the *_vs_love.sh scripts: ROOT (the source tree), the check that
# LOVE 11 is installed (Debian package love; the calling script ends without
# it), and the calling script run again under one Xvfb display, so that both
# sides draw on the same display (a screen of VL_LOVE_SCREEN, 1280x1024x24 unless set).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v love >/dev/null || { echo "$(basename "$0" .sh): install the Debian package love" >&2; exit 1; }
# on_one_display "$@": the calling script with its arguments, under Xvfb unless it runs there already.
on_one_display() {
  if [ -z "${VL_LOVE_DISPLAY:-}" ]; then
    VL_LOVE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 ${VL_LOVE_SCREEN:-1280x1024x24}" "$0" "$@"
  fi
}
