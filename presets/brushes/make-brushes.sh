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

# 06..08 round with a hard core of 75 %, 50 % and 25 % of the radius, fading to white at the edge.
round_hardness() {  # hardness (0..1), file
  convert -size 200x200 xc: -fx "dd=hypot(i-99.5,j-99.5)/96; dd<=$1 ? 0 : (dd>=1 ? 1 : (dd-$1)/(1-$1))" "${opts[@]}" "$2"
}
round_hardness 0.75 06.jpg
round_hardness 0.5 07.jpg
round_hardness 0.25 08.jpg
# 09 star: five points.
convert -size 200x200 xc:white -fill black \
    -draw "polygon 100,9 124,72 190,75 138,116 156,181 100,144 44,181 62,116 10,75 76,72" "${opts[@]}" 09.jpg
# 10 leaf: a pointed oval on a slant with a pale vein.
convert -size 200x200 xc:white -fill black \
    -draw "path 'M 20,180 Q 40,40 180,20 Q 160,160 20,180 Z'" \
    -stroke gray70 -strokewidth 3 -fill none -draw "path 'M 24,176 Q 100,100 176,24'" -blur 0x0.7 "${opts[@]}" 10.jpg
# 11 grass: blades bending from the bottom.
convert -size 200x200 xc:white -fill black \
    -draw "path 'M 90,198 Q 80,110 40,20 Q 96,100 104,198 Z'" \
    -draw "path 'M 96,198 Q 104,90 100,4 Q 118,100 110,198 Z'" \
    -draw "path 'M 104,198 Q 120,110 170,30 Q 126,116 118,198 Z'" \
    -draw "path 'M 84,198 Q 60,140 12,96 Q 76,140 96,198 Z'" \
    -draw "path 'M 112,198 Q 140,150 190,120 Q 136,160 124,198 Z'" "${opts[@]}" 11.jpg
# 12 sponge: holes of different sizes in a disc with a soft edge.
convert -size 200x200 xc:gray50 "${seed[@]}" +noise Random -colorspace Gray -blur 0x3 -auto-level -threshold 45% \
    \( -size 200x200 xc: -fx "dd=hypot(i-99.5,j-99.5)/96; dd<=0.7 ? 0 : (dd>=1 ? 1 : (dd-0.7)/0.3)" \) \
    -compose lighten -composite "${opts[@]}" 12.jpg
