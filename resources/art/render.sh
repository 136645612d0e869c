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
# Each at its own size and, for screens scaled by 2, at twice it ("@2x").
for scale in 1 2; do
  suffix=$([ "$scale" = 2 ] && echo @2x || true)
  rsvg-convert -w $((16 * scale)) -h $((16 * scale)) refresh-16.svg -o "$out/icons/129$suffix.png"
  rsvg-convert -w $((16 * scale)) -h $((16 * scale)) pencil-16.svg -o "$out/icons/130$suffix.png"
  rsvg-convert -w $((16 * scale)) -h $((16 * scale)) folder-16.svg -o "$out/icons/134$suffix.png"
  rsvg-convert -w $((283 * scale)) -h $((114 * scale)) module.svg -o "$out/png/133$suffix.png"
  rsvg-convert -w $((156 * scale)) -h $((54 * scale)) logo.svg -o "$out/png/134$suffix.png"
done
