#!/usr/bin/env bash
# Makes the seamless textures that ship with Lumivra for the layer effects' Texturize
# (ImageMagick 6). Every texture is 256 x 256 and tiles without a seam: noise is blurred and
# shaded with the picture's edges wrapping round (-virtual-pixel tile), and the woven and
# ringed patterns repeat a whole number of times across the picture. Run once from this
# folder; the results are committed, so a build never needs ImageMagick for them.
set -euo pipefail
cd "$(dirname "$0")"
S=256
out=(-quality 92 -strip)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Grey noise blurred with wrap-round: noise SEED SIGMA FILE
noise() {
  convert -size ${S}x${S} xc: -seed "$1" +noise Random -channel G -separate +channel \
    -virtual-pixel tile -blur "0x$2" -auto-level "$3"
}
# Grey noise smeared along the rows only: streaks SEED LENGTH FILE
streaks() {
  convert -size ${S}x${S} xc: -seed "$1" +noise Random -channel G -separate +channel \
    -virtual-pixel tile -morphology Convolve "Blur:0x$2" -auto-level "$3"
}

# Paper: fine grain over soft fibres, light cream.
noise 11 0.7 "$tmp/fine.png"
noise 12 6 "$tmp/soft.png"
convert "$tmp/fine.png" "$tmp/soft.png" -compose blend -define compose:args=40 -composite \
  -colorspace sRGB -type TrueColor +level-colors '#d8cfba','#fbf8ef' "${out[@]}" paper.jpg

# Canvas: a plain weave (threads 4 pixels wide, 64 repeats) with uneven threads, beige.
noise 21 1.5 "$tmp/threads.png"
convert "$tmp/threads.png" -fx \
  "0.25+0.25*u+0.5*(((floor(i/4)+floor(j/4))%2) ? 0.5+0.5*sin(pi*(j%4+0.5)/4) : 0.5+0.5*sin(pi*(i%4+0.5)/4))" \
  -colorspace sRGB -type TrueColor +level-colors '#8c7b5e','#efe3c8' "${out[@]}" canvas.jpg

# Stone: several scales of noise, shaded for relief and mixed with its own tones, grey.
noise 31 2 "$tmp/s1.png"
noise 32 8 "$tmp/s2.png"
noise 33 24 "$tmp/s3.png"
convert "$tmp/s1.png" "$tmp/s2.png" -compose blend -define compose:args=50 -composite "$tmp/s12.png"
convert "$tmp/s12.png" "$tmp/s3.png" -compose blend -define compose:args=60 -composite -auto-level "$tmp/stone.png"
convert "$tmp/stone.png" -virtual-pixel tile -shade 120x40 -auto-level "$tmp/stone-relief.png"
convert "$tmp/stone.png" "$tmp/stone-relief.png" -compose blend -define compose:args=55 -composite \
  -colorspace sRGB -type TrueColor +level-colors '#4a4844','#c9c4ba' "${out[@]}" stone.jpg

# Wood: rings bent by noise (ten across the height), with a grain along the rows, brown.
noise 41 20 "$tmp/bend.png"
streaks 42 12 "$tmp/grain.png"
convert "$tmp/bend.png" -fx "pow(j/h*10+u*2.2-floor(j/h*10+u*2.2),2)" "$tmp/rings.png"
convert "$tmp/rings.png" "$tmp/grain.png" -compose blend -define compose:args=70 -composite \
  -colorspace sRGB -type TrueColor +level-colors '#5a3418','#c08a55' "${out[@]}" wood.jpg

# Brushed metal: long streaks along the rows over a faint cloud, cool grey.
streaks 51 40 "$tmp/brush.png"
noise 52 30 "$tmp/sheen.png"
convert "$tmp/brush.png" "$tmp/sheen.png" -compose blend -define compose:args=20 -composite -auto-level \
  -colorspace sRGB -type TrueColor +level-colors '#7c8288','#e4e8ec' "${out[@]}" brushed-metal.jpg

# Noise: coloured noise, slightly softened.
convert -size ${S}x${S} xc:gray50 -seed 61 +noise Random -virtual-pixel tile -blur 0x0.6 \
  -level 10%,90% "${out[@]}" noise.jpg

# Fabric: a twill of diagonal ribs (period 8, 32 repeats) crossed by fine threads, denim blue.
noise 71 1 "$tmp/fibre.png"
convert "$tmp/fibre.png" -fx \
  "0.55*(0.5+0.5*sin(2*pi*(i+j)/8))+0.25*(0.5+0.5*sin(2*pi*j/4))+0.2*u" \
  -colorspace sRGB -type TrueColor +level-colors '#1d2b4a','#8fa3c8' "${out[@]}" fabric.jpg

# Leather: a pebbled grain (blurred noise shaded for relief), brown.
noise 81 2.5 "$tmp/pebble.png"
convert "$tmp/pebble.png" -virtual-pixel tile -shade 135x50 -auto-level "$tmp/pebble-relief.png"
convert "$tmp/pebble-relief.png" "$tmp/pebble.png" -compose blend -define compose:args=70 -composite \
  -colorspace sRGB -type TrueColor +level-colors '#3b2214','#a8744a' "${out[@]}" leather.jpg
