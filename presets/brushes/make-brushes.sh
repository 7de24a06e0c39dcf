#!/usr/bin/env bash
# Makes the brush tips that ship with Lumivra (ImageMagick 6). A tip is a 200 x 200 greyscale
# JPEG: black paints fully, white not at all. Run once from this folder; the results are
# committed, so a build never needs ImageMagick for them.
set -euo pipefail
cd "$(dirname "$0")"
opts=(-colorspace Gray -type Grayscale -quality 92 -strip)
seed=(-seed 7)

# 00 round hard: a disc filling the square.
convert -size 200x200 xc:white -fill black -draw "circle 100,100 100,4" "${opts[@]}" 00.jpg
# 01 round soft: black centre fading to white at the edge.
convert -size 200x200 radial-gradient:black-white "${opts[@]}" 01.jpg
# 02 chalk: a soft disc broken up by noise.
convert -size 200x200 radial-gradient:black-white \( -size 200x200 xc:gray50 "${seed[@]}" +noise Random \
    -colorspace Gray -blur 0x1 \) -compose lighten -composite -level 20%,90% "${opts[@]}" 02.jpg
# 03 splatter: scattered round drops of different sizes.
convert -size 200x200 xc:white "${seed[@]}" +noise Random -colorspace Gray -blur 0x4 -auto-level -threshold 40% \
    \( -size 200x200 radial-gradient:black-white -level 0,70% \) \
    -compose lighten -composite "${opts[@]}" 03.jpg
# 04 hatch: diagonal strokes inside a disc.
convert -size 200x200 xc:white -stroke black -strokewidth 5 \
    -draw "line 0,40 160,200" -draw "line 0,0 200,200" -draw "line 40,0 200,160" \
    -draw "line 0,80 120,200" -draw "line 80,0 200,120" \( -size 200x200 xc:white -fill black \
    -draw "circle 100,100 100,8" \) -compose lighten -composite "${opts[@]}" 04.jpg
# 05 square hard.
convert -size 200x200 xc:white -fill black -draw "rectangle 10,10 189,189" "${opts[@]}" 05.jpg
