#!/usr/bin/env bash
# Makes the stock pictures of the Notes window: one folder per theme, each picture drawn by
# this script (ImageMagick 6 for shapes and compositing, lumivra-cli's own cloud renderer for
# skies and water). Run once from this folder after a build; the results are committed, so a
# build never needs them made again. Every random choice comes from a fixed seed, so a run
# gives the same pictures.
#   LUMIVRA_CLI=path/to/lumivra-cli bash make-notes.sh
set -euo pipefail
cd "$(dirname "$0")"
CLI="${LUMIVRA_CLI:-../../build/bin/lumivra-cli}"
IM=/usr/bin/convert
[ -x "$CLI" ] || { echo "make-notes: build lumivra-cli first ($CLI)"; exit 1; }
[ -x "$IM" ] || { echo "make-notes: ImageMagick's convert is needed"; exit 1; }
W=640
H=480
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
out=(-strip -quality 86 -sampling-factor 2x2)

# clouds FILE FG BG SEED: the program's plasma clouds between two colours, W x H.
clouds() {
  "$IM" -size ${W}x${H} xc:white "$TMP/blank.png"
  "$CLI" effect clouds "$TMP/blank.png" "$1" --fg "$2" --bg "$3" --seed "$4" >/dev/null
}
# rnd N: a number 0..N-1 from bash's seeded generator.
rnd() { echo $((RANDOM % $1)); }
# curve WIDTH COLOUR X0 Y0 X1 Y1 X2 Y2 X3 Y3: draw arguments (one a line) for a cubic Bezier
# stroke made of short segments with round joints (ImageMagick 6 closes open stroked paths).
curve() {
  awk -v w="$1" -v c="$2" -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" -v x2="$7" -v y2="$8" -v x3="$9" -v y3="${10}" 'BEGIN {
    printf "-stroke\n%s\n-fill\n%s\n-strokewidth\n%s\n", c, c, w
    n = 28
    for (i = 0; i <= n; ++i) {
      t = i / n; u = 1 - t
      x = u*u*u*x0 + 3*u*u*t*x1 + 3*u*t*t*x2 + t*t*t*x3
      y = u*u*u*y0 + 3*u*u*t*y1 + 3*u*t*t*y2 + t*t*t*y3
      if (i > 0) printf "-draw\nline %.1f,%.1f %.1f,%.1f\n", px, py, x, y
      if (w >= 4) printf "-draw\ncircle %.1f,%.1f %.1f,%.1f\n", x, y, x + w / 2 - 0.5, y
      px = x; py = y
    }
  }'
}

mkdir -p Animals Fireworks Flowers Underwater Views

# ---------------------------------------------------------------- Views
# A sky of clouds over ridges of mountains that fade with distance, and a sun or a moon.
view() {  # name seed sky-fg sky-bg ridge-colour-far ridge-colour-near sun-colour sunx suny lake
  local name=$1 seed=$2 fg=$3 bg=$4 far=$5 near=$6 sun=$7 sx=$8 sy=$9 lake=${10}
  RANDOM=$seed
  clouds "$TMP/sky.png" "$fg" "$bg" "$seed"
  local draw=()
  draw+=(-fill "$sun" -draw "circle $sx,$sy $((sx + 34)),$sy")
  local layer colour y0 pts x y
  for layer in 0 1 2; do
    case $layer in 0) colour=$far; y0=260 ;; 1) colour="$(blend "$far" "$near")"; y0=300 ;; 2) colour=$near; y0=350 ;; esac
    pts="0,$H 0,$y0"
    for ((x = 0; x <= W; x += 40 + $(rnd 40))); do
      y=$((y0 - $(rnd 110) + 30))
      pts+=" $x,$y"
    done
    pts+=" $W,$((y0 - 20)) $W,$H"
    draw+=(-fill "$colour" -draw "polygon $pts")
  done
  "$IM" "$TMP/sky.png" "${draw[@]}" "$TMP/land.png"
  if [ "$lake" = lake ]; then
    # The lower part mirrors the land above it, darker and rippled.
    "$IM" "$TMP/land.png" \( +clone -crop ${W}x120+0+240 +repage -flip -fill '#0b2a40' -colorize 35% \
      -background '#0b2a40' -wave 2x40 -crop ${W}x120+0+2 +repage \) -geometry +0+360 -composite "${out[@]}" "Views/$name.jpg"
  else
    "$IM" "$TMP/land.png" "${out[@]}" "Views/$name.jpg"
  fi
}
# blend A B: the colour halfway between two #rrggbb colours.
blend() {
  local a=${1#\#} b=${2#\#}
  printf '#%02x%02x%02x' $(((16#${a:0:2} + 16#${b:0:2}) / 2)) $(((16#${a:2:2} + 16#${b:2:2}) / 2)) \
    $(((16#${a:4:2} + 16#${b:4:2}) / 2))
}
view 01-mountain-morning 11 '#ffffff' '#5d9be0' '#8fa9c7' '#2f4a3a' '#fff6c8' 480 90 no
view 02-lake-evening 12 '#ffd1a1' '#c2568a' '#7d5a8c' '#2b1d3a' '#ffe08a' 170 150 lake
view 03-alpine-noon 13 '#ffffff' '#2f7fd8' '#b8c8dc' '#3c5f34' '#ffffe0' 540 70 no
view 04-dusk-ridges 14 '#f7b267' '#5b3f8c' '#5e4b7d' '#1d1630' '#ffcf7a' 320 200 lake
view 05-moonlit-hills 15 '#8fa3c7' '#0d1633' '#34405c' '#0a0f1c' '#eef2ff' 120 80 no
view 06-summer-valley 16 '#ffffff' '#7ab8f5' '#9cc0a6' '#4a7c2f' '#fffbe0' 90 60 lake

# ---------------------------------------------------------------- Fireworks
# A night sky with bursts of rays that glow, over a dark skyline.
fireworks() {  # name seed bursts colours...
  local name=$1 seed=$2 bursts=$3
  shift 3
  local colours=("$@")
  RANDOM=$seed
  local draw=() b cx cy r n k c a x y
  for ((b = 0; b < bursts; ++b)); do
    cx=$((80 + $(rnd $((W - 160)))))
    cy=$((60 + $(rnd 200)))
    r=$((50 + $(rnd 70)))
    n=$((18 + $(rnd 18)))
    c=${colours[$((b % ${#colours[@]}))]}
    draw+=(-stroke "$c" -strokewidth 2 -fill none)
    for ((k = 0; k < n; ++k)); do
      a=$((k * 360 / n + $(rnd 8)))
      x=$(awk -v cx=$cx -v r=$r -v a=$a 'BEGIN{printf "%d", cx + r*cos(a*3.14159265/180)}')
      y=$(awk -v cy=$cy -v r=$r -v a=$a 'BEGIN{printf "%d", cy + r*sin(a*3.14159265/180)}')
      draw+=(-draw "line $cx,$cy $x,$y")
      draw+=(-fill "$c" -draw "circle $x,$y $((x + 2)),$y" -fill none)
    done
  done
  local sky=(-size ${W}x${H} gradient:'#0a0a2a'-'#1c1240')
  local skyline="0,$H 0,420"
  x=0
  while [ $x -lt $W ]; do
    y=$((360 + $(rnd 70)))
    skyline+=" $x,$y $((x + 30 + $(rnd 30))),$y"
    x=$((x + 30 + $(rnd 40)))
  done
  skyline+=" $W,420 $W,$H"
  "$IM" "${sky[@]}" \( -size ${W}x${H} xc:black "${draw[@]}" \( +clone -blur 0x6 -level 0,40% \) \
    -compose screen -composite \) -compose screen -composite \
    -compose over -fill '#05050d' -stroke none -draw "polygon $skyline" "${out[@]}" "Fireworks/$name.jpg"
}
fireworks 01-red-gold 21 4 '#ff3b30' '#ffd60a' '#ff9f0a'
fireworks 02-blue-white 22 5 '#64d2ff' '#ffffff' '#0a84ff'
fireworks 03-green-violet 23 4 '#30d158' '#bf5af2' '#ffffff'
fireworks 04-many-colours 24 7 '#ff375f' '#ffd60a' '#64d2ff' '#30d158' '#bf5af2'
fireworks 05-single-gold 25 2 '#ffcc66' '#fff2cc'
fireworks 06-pink-cyan 26 6 '#ff6ac1' '#5ef1ff' '#ffffff'

# ---------------------------------------------------------------- Flowers
# Flowers of rotated petals with a round heart, on a soft green field.
flowers() {  # name seed count petals petal-colour heart-colour field-fg field-bg
  local name=$1 seed=$2 count=$3 petals=$4 petal=$5 heart=$6 fg=$7 bg=$8
  RANDOM=$seed
  clouds "$TMP/field.png" "$fg" "$bg" "$seed"
  local draw=() f cx cy r p a
  for ((f = 0; f < count; ++f)); do
    cx=$((50 + $(rnd $((W - 100)))))
    cy=$((60 + $(rnd $((H - 120)))))
    r=$((26 + $(rnd 38)))
    draw+=(-stroke '#2e6b1f' -strokewidth 5 -draw "line $cx,$cy $((cx + $(rnd 30) - 15)),$H")
    draw+=(-stroke "$(blend "$petal" '#000000')" -strokewidth 1 -fill "$petal")
    for ((p = 0; p < petals; ++p)); do
      a=$((p * 360 / petals))
      draw+=(-draw "translate $cx,$cy rotate $a ellipse 0,-$((r / 2)) $((r / 4 + 2)),$((r / 2)) 0,360")
    done
    draw+=(-stroke none -fill "$heart" -draw "circle $cx,$cy $((cx + r / 4)),$cy")
  done
  "$IM" "$TMP/field.png" -blur 0x3 "${draw[@]}" "${out[@]}" "Flowers/$name.jpg"
}
flowers 01-daisies 31 9 14 '#ffffff' '#f4c20d' '#9ccc65' '#33691e'
flowers 02-poppies 32 7 5 '#e53935' '#1b1b1b' '#c5e1a5' '#558b2f'
flowers 03-sunflowers 33 5 20 '#fbc02d' '#5d4037' '#aed581' '#2e7d32'
flowers 04-violets 34 11 5 '#7e57c2' '#fff176' '#dcedc8' '#689f38'
flowers 05-pink-meadow 35 14 8 '#f48fb1' '#ffeb3b' '#c8e6c9' '#388e3c'
flowers 06-blue-stars 36 10 6 '#42a5f5' '#ffffff' '#b2dfdb' '#00695c'

# ---------------------------------------------------------------- Underwater
# Deep water lit from above, rays, bubbles, fish and weed over sand.
underwater() {  # name seed fish fish-colour weed-colour
  local name=$1 seed=$2 fish=$3 fishc=$4 weed=$5
  RANDOM=$seed
  clouds "$TMP/water.png" '#3fb6c9' '#06355e' "$seed"
  local draw=() i x y s d
  # light rays from the surface
  draw+=(-stroke none -fill 'rgba(255,255,255,0.10)')
  for ((i = 0; i < 5; ++i)); do
    x=$(($(rnd W)))
    draw+=(-draw "polygon $x,0 $((x + 40)),0 $((x - 80 + $(rnd 60))),$H $((x - 160 + $(rnd 60))),$H")
  done
  # sand and weed
  draw+=(-fill '#c2a36b' -draw "path 'M 0,$H L 0,440 Q 160,$((410 + $(rnd 20))) 320,435 T $W,430 L $W,$H Z'")
  local part
  for ((i = 0; i < 7; ++i)); do
    x=$((20 + $(rnd $((W - 40)))))
    mapfile -t part < <(curve 6 "$weed" $x 460 $((x - 30)) 400 $((x + 30)) 360 $((x - 10)) $((280 + $(rnd 60))))
    draw+=("${part[@]}")
  done
  # fish: a body and a tail, facing left or right
  draw+=(-stroke none -fill "$fishc")
  for ((i = 0; i < fish; ++i)); do
    x=$((60 + $(rnd $((W - 120)))))
    y=$((70 + $(rnd 280)))
    s=$((12 + $(rnd 16)))
    d=$(($(rnd 2) * 2 - 1))
    draw+=(-draw "ellipse $x,$y $((s * 2)),$s 0,360")
    draw+=(-draw "polygon $((x - d * s * 2 + d * 2)),$y $((x - d * s * 3)),$((y - s)) $((x - d * s * 3)),$((y + s))")
  done
  # bubbles
  draw+=(-fill 'rgba(255,255,255,0.15)' -stroke 'rgba(255,255,255,0.7)' -strokewidth 1)
  for ((i = 0; i < 18; ++i)); do
    x=$(($(rnd W)))
    y=$(($(rnd 400)))
    s=$((2 + $(rnd 7)))
    draw+=(-draw "circle $x,$y $((x + s)),$y")
  done
  "$IM" "$TMP/water.png" -blur 0x2 "${draw[@]}" "${out[@]}" "Underwater/$name.jpg"
}
underwater 01-shoal 41 9 '#ffb300' '#2e7d32'
underwater 02-blue-fish 42 5 '#90caf9' '#1b5e20'
underwater 03-red-fish 43 4 '#ef5350' '#33691e'
underwater 04-bubbles 44 2 '#ffee58' '#00695c'
underwater 05-deep 45 12 '#b0bec5' '#004d40'
underwater 06-coral-garden 46 6 '#ff7043' '#ad1457'

# ---------------------------------------------------------------- Animals
# Black silhouettes of animals against an evening sky.
animal() {  # name seed sky-fg sky-bg draw...
  local name=$1 seed=$2 fg=$3 bg=$4
  shift 4
  clouds "$TMP/sky.png" "$fg" "$bg" "$seed"
  "$IM" "$TMP/sky.png" -blur 0x2 -fill '#121212' -stroke '#121212' -draw "rectangle 0,430 $W,$H" "$@" \
    "${out[@]}" "Animals/$name.jpg"
}
ink='#121212'
# A sitting cat with its tail curled round.
mapfile -t tail < <(curve 16 "$ink" 380 425 470 430 480 350 440 320)
animal 01-cat 51 '#ffd180' '#d84315' \
  -draw "ellipse 320,350 80,90 0,360" -draw "circle 320,235 320,180" \
  -draw "polygon 275,215 282,150 310,190" -draw "polygon 365,215 358,150 330,190" "${tail[@]}"
# A flock of birds: two wing strokes each.
birds=()
for b in "100 150 60" "260 100 50" "380 180 40" "200 230 40" "470 90 36" "540 200 30"; do
  read -r bx by bw <<<"$b"
  mapfile -t part < <(curve 5 "$ink" $bx $by $((bx + bw / 4)) $((by - bw / 3)) $((bx + bw / 2 - 4)) $((by - bw / 3)) $((bx + bw / 2)) $by)
  birds+=("${part[@]}")
  mapfile -t part < <(curve 5 "$ink" $((bx + bw / 2)) $by $((bx + bw / 2 + 4)) $((by - bw / 3)) $((bx + 3 * bw / 4)) $((by - bw / 3)) $((bx + bw)) $by)
  birds+=("${part[@]}")
done
animal 02-birds 52 '#fff3e0' '#ff8a65' "${birds[@]}"
# A rabbit with long ears.
animal 03-rabbit 53 '#e1f5fe' '#7986cb' \
  -draw "ellipse 300,370 95,65 0,360" -draw "circle 390,315 390,270" \
  -draw "translate 380,250 rotate -15 ellipse 0,0 14,55 0,360" \
  -draw "translate 410,250 rotate 10 ellipse 0,0 14,55 0,360" -draw "circle 205,360 205,335"
# An elephant with its trunk raised.
mapfile -t trunk < <(curve 24 "$ink" 460 300 520 340 515 230 560 205)
animal 04-elephant 54 '#ffe0b2' '#bf360c' \
  -draw "ellipse 300,320 130,85 0,360" -draw "circle 430,280 430,220" \
  -draw "rectangle 200,360 240,430" -draw "rectangle 260,370 295,430" -draw "rectangle 330,370 365,430" \
  -draw "rectangle 380,360 415,430" -draw "ellipse 405,285 40,55 0,360" "${trunk[@]}"
# An owl on a branch under the moon.
animal 05-owl 55 '#9fa8da' '#1a237e' \
  -fill '#fff9c4' -stroke none -draw "circle 460,120 460,50" -fill "$ink" -stroke "$ink" \
  -draw "ellipse 320,300 70,95 0,360" -draw "polygon 262,222 270,180 295,212" -draw "polygon 378,222 370,180 345,212" \
  -strokewidth 12 -draw "line 120,400 560,380" \
  -fill '#ffca28' -stroke none -draw "circle 295,255 295,240" -draw "circle 345,255 345,240"
# A giraffe reaching up.
mapfile -t tail < <(curve 6 "$ink" 208 320 185 335 186 360 192 385)
animal 06-giraffe 56 '#fff8e1' '#f57c00' \
  -draw "ellipse 300,330 95,50 0,360" -draw "polygon 350,310 385,310 450,120 425,110" \
  -draw "ellipse 455,112 34,18 -20,340" -draw "rectangle 225,350 245,430" -draw "rectangle 260,355 280,430" \
  -draw "rectangle 320,355 340,430" -draw "rectangle 355,350 375,430" \
  -strokewidth 5 -draw "line 440,95 435,70" -draw "line 452,92 452,66" "${tail[@]}"

echo "make-notes: $(ls Animals Fireworks Flowers Underwater Views | grep -c jpg) pictures"
