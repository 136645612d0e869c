#!/usr/bin/env bash
# Redraws the committed PNGs from their SVG sources (needs rsvg-convert from
# librsvg2-bin). Run by hand after changing a drawing; the build only uses the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
out=..
mkdir -p "$out/icons" "$out/png"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" program-icon.svg -o "$out/icons/128-$size.png"
done
rsvg-convert -w 16 -h 16 refresh-16.svg -o "$out/icons/129.png"
rsvg-convert -w 16 -h 16 pencil-16.svg -o "$out/icons/130.png"
rsvg-convert -w 16 -h 16 folder-16.svg -o "$out/icons/134.png"
rsvg-convert -w 283 -h 114 module.svg -o "$out/png/133.png"
rsvg-convert -w 156 -h 54 logo.svg -o "$out/png/134.png"
