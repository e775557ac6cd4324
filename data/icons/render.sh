#!/usr/bin/env bash
# Renders the PNG sizes of the icon from quarn610.svg. Run after editing the
# SVG and commit the PNGs with it; the build only copies them.
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi
for size in 16 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert --width "$size" --height "$size" quarn610.svg -o "${size}x${size}/quarn610.png"
done
# The Windows icon holds every size; the largest as PNG, as Windows takes it.
if command -v icotool >/dev/null; then
  icotool -c -o quarn610.ico {16,24,32,48,64,128}x*/quarn610.png -r 256x256/quarn610.png
else
  echo "icotool is missing (apt-get install icoutils): quarn610.ico not renewed" >&2
fi
