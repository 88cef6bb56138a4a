#!/usr/bin/env bash
# Redraws the PNG artwork from its SVG sources (needs rsvg-convert from librsvg2-bin).
# The PNGs are committed; run this after editing a source and look at the result.
set -euo pipefail
cd "$(dirname "$0")/.."
for src in sources/products-images/*.svg; do
  rsvg-convert -w 256 -h 256 "$src" -o "products-images/$(basename "${src%.svg}").png"
done
rsvg-convert -w 192 -h 192 sources/pwa/pwa-icon.svg -o pwa-192x192.png
rsvg-convert -w 512 -h 512 sources/pwa/pwa-icon.svg -o pwa-512x512.png
