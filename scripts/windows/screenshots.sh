#!/usr/bin/env bash
# Shows the Windows build's window under Wine on a display of its own (Xvfb,
# Qt's real windows platform drawing through Wine's GDI) and takes a picture
# of each of its three pages: OUTDIR/page-1.png .. page-3.png.
# Run scripts/test-windows.sh first: it builds the program and the prefix.
# Usage: scripts/windows/screenshots.sh OUTDIR
set -euo pipefail
outdir=$(realpath -m "$1")
cd "$(dirname "$0")/../.."
root=$PWD
out=$root/build-win
scripts/install-deps.sh xvfb xauth imagemagick xdotool fonts-wine

qt=${QT_MINGW_PREFIX:-$out/qt6-mingw}
source scripts/windows/wine-env.sh
unset WINEQT_QPA_PLATFORM
# Wine 8 takes its own fonts (Tahoma for "MS Shell Dlg") only from C:\windows\Fonts.
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
rm -f "$WINEPREFIX"/dosdevices/com*  # no real serial port, ever
mkdir -p "$outdir"

display=:57
Xvfb $display -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
"$wineserver" -k 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done

"$wine" "$out/windows/quarn610.exe" --simulate --language de --settings 'C:\quarn-shots.ini' </dev/null \
  >"$out/screenshots.log" 2>&1 &
window=""
for _ in $(seq 120); do
  window=$(xdotool search --name 'Testprogramm' 2>/dev/null | head -1) && [[ -n $window ]] && break
  sleep 0.5
done
[[ -n $window ]] || { echo "the window did not show" >&2; exit 1; }
key() { xdotool windowactivate --sync "$window" key "$@" 2>/dev/null || xdotool key "$@"; }
sleep 3  # a few readings on the meters
import -window root "$outdir/page-1.png"
# The recorder pages with a recording running (Alt+S is their Start button).
for page in 2 3; do
  key ctrl+Tab
  key alt+s
  sleep 8
  import -window root "$outdir/page-$page.png"
done
xdotool windowactivate "$window" key alt+F4 2>/dev/null || true
echo "Pictures in $outdir"
