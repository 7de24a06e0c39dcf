#!/usr/bin/env bash
# Every speed and memory comparison of the picture work against libvips and ImageMagick, in
# one run, printed as one table of ratios (ours / libvips; ImageMagick for reference).
#
#   bench/side_by_side.sh [RUNS]        (default 5; each figure is the minimum of RUNS)
#
# Whole processes on the same 6000 x 4000 8-bit picture (photo-like: smooth colour and a
# little noise), in a memory-backed folder. Each run times ours and the peers one after the
# other, so all sides see the same load of a shared machine; minimums are taken.
#  - blur: Gaussian blur radius (sigma) 5, net of file time: the time of the same program
#    copying the same file is subtracted (ours BMP to BMP, libvips .v to .v with --min-ampl
#    set so its kernel is as wide as ours, ImageMagick PPM to PPM with the separable -blur);
#  - codecs: `lumivra-cli convert` against `vips copy` and `convert`: reads write BMP (.v for
#    libvips), writes read an uncompressed TIFF; JPEG at quality 90, PNG at each program's
#    default compression (the sizes are printed);
#  - resize: Lanczos 3 to 25 % and 200 %, net of file time as for the blur;
#  - in-process figures without a peer (Google Benchmark programs): the history's memory
#    after twenty brush strokes (goal: at most 2 x the picture) and the layers an effect on
#    one layer of five copies (goal: 1); ten Normal layers composited against copying the
#    same bytes (goal 3) and each HSL mode (Hue, Saturation, Color, Luminosity) against
#    Normal (goal 4);
#  - start-up (bench/startup.sh, on the editor of build/): the first paint of the main window
#    (goal under 0.5 s) and of a 24-megapixel JPEG opened from the command line (under 0.6 s).
# LUMIVRA_BENCH_BUILD picks the build folder (default build-bench, configured here as Release
# with the benchmarks; an existing build folder with LUMIVRA_BUILD_BENCH=ON works too).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${LUMIVRA_BENCH_BUILD:-build-bench}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF \
    -DLUMIVRA_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target lumivra-cli bench_history_memory bench_picture_bench >/dev/null
cli="$PWD/$build/bin/lumivra-cli"
for tool in vips convert; do
  command -v "$tool" >/dev/null || { echo "side_by_side.sh: $tool not found (scripts/setup.sh installs it)"; exit 1; }
done

base=/tmp; [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
w="$(mktemp -d "$base/lumivra-sbs.XXXXXX")"; trap 'rm -rf "$w"' EXIT

# The picture, once in every form the programs read.
vips xyz "$w/xy.v" 6000 4000
vips gaussnoise "$w/noise.v" 6000 4000 --sigma 4 --mean 0
vips linear "$w/xy.v" "$w/lin.v" "0.03 0.06" "20 10"
vips bandjoin "$w/lin.v $w/noise.v" "$w/bands.v"
vips cast "$w/bands.v" "$w/in.v" uchar
rm -f "$w/xy.v" "$w/noise.v" "$w/lin.v" "$w/bands.v"
vips copy "$w/in.v" "$w/in.tif"               # uncompressed
vips copy "$w/in.v" "$w/in.jpg[Q=90]"
vips copy "$w/in.v" "$w/in.png"
vips copy "$w/in.v" "$w/in.ppm"
"$cli" convert "$w/in.tif" "$w/in.bmp"

ms() {  # wall milliseconds of one run of "$@"; a failed run counts as never finishing
  local t0 t1
  t0=$(date +%s%N)
  if ! "$@" >/dev/null 2>&1; then [ "$1" = false ] || echo "failed: $*" >&2; echo 999999; return; fi
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

# The cases: a name and one command line each for ours, libvips and ImageMagick.
declare -a name ours vips im
add() { name+=("$1"); ours+=("$2"); vips+=("$3"); im+=("$4"); }
# Amplitude of the Gaussian of sigma 5 at our kernel's half-width (14).
ampl=$(awk 'BEGIN { printf "%.6f", exp(-(14 / 5) ^ 2 / 2) }')
add "copy (file time)"  "$cli convert $w/in.bmp $w/o.bmp" "vips copy $w/in.v $w/o.v" "convert $w/in.ppm $w/o.ppm"
add "blur r5 (gross)"   "$cli effect gaussianblur $w/in.bmp $w/o.bmp 5" \
                        "vips gaussblur $w/in.v $w/o.v 5 --min-ampl $ampl" "convert $w/in.ppm -blur 0x5 $w/o.ppm"
add "resize 25% (gross)" "$cli resize $w/in.bmp $w/o.bmp 1500 1000 --filter lanczos3" \
                        "vips resize $w/in.v $w/o.v 0.25 --kernel lanczos3" \
                        "convert $w/in.ppm -filter Lanczos -resize 1500x1000! $w/o.ppm"
add "resize 200% (gross)" "$cli resize $w/in.bmp $w/o.bmp 12000 8000 --filter lanczos3" \
                        "vips resize $w/in.v $w/o.v 2 --kernel lanczos3" \
                        "false"  # Debian's ImageMagick policy caps its pixel cache below a 96-megapixel result
add "JPEG read"         "$cli convert $w/in.jpg $w/o.bmp" "vips copy $w/in.jpg $w/o.v" "convert $w/in.jpg $w/o.bmp"
add "PNG read"          "$cli convert $w/in.png $w/o.bmp" "vips copy $w/in.png $w/o.v" "convert $w/in.png $w/o.bmp"
add "JPEG write q90"    "$cli convert $w/in.tif $w/ours.jpg --quality 90" "vips copy $w/in.tif $w/vips.jpg[Q=90]" \
                        "convert $w/in.tif -quality 90 $w/im.jpg"
add "PNG write"         "$cli convert $w/in.tif $w/ours.png" "vips copy $w/in.tif $w/vips.png" \
                        "convert $w/in.tif $w/im.png"

n=${#name[@]}
declare -a bo bv bi
for ((i = 0; i < n; i++)); do bo[i]=999999; bv[i]=999999; bi[i]=999999; done
for ((r = 1; r <= runs; r++)); do
  for ((i = 0; i < n; i++)); do
    t=$(ms ${ours[i]}); [ "$t" -lt "${bo[i]}" ] && bo[i]=$t
    t=$(ms ${vips[i]}); [ "$t" -lt "${bv[i]}" ] && bv[i]=$t
    t=$(ms ${im[i]}); [ "$t" -lt "${bi[i]}" ] && bi[i]=$t
    rm -f "$w"/o.*
  done
done

bytes_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0 || a >= 999999 || b >= 999999) print "-"; else printf "%.2f", a / b }'; }
printf '\n%-22s %10s %10s %7s %12s %7s   %s\n' "comparison" "ours ms" "libvips ms" "ratio" "ImageMagick" "ratio" "goal (ours/libvips)"
shown() { [ "$1" -ge 999999 ] && echo failed || echo "$1"; }
row() {  # name ours vips im goal
  printf '%-22s %10s %10s %7s %12s %7s   %s\n' "$1" "$(shown "$2")" "$(shown "$3")" "$(ratio "$2" "$3")" "$(shown "$4")" "$(ratio "$2" "$4")" "$5"
}
for ((i = 0; i < n; i++)); do
  case "${name[i]}" in
    "copy (file time)") row "${name[i]}" "${bo[i]}" "${bv[i]}" "${bi[i]}" "" ;;
    *gross*)
      label=${name[i]% (gross)}
      net() { [ "$1" -ge 999999 ] && echo 999999 || echo $(( $1 - $2 )); }
      no=$(net "${bo[i]}" "${bo[0]}"); nv=$(net "${bv[i]}" "${bv[0]}"); ni=$(net "${bi[i]}" "${bi[0]}")
      goal="at most 1"; [[ "$label" == blur* ]] && goal="at most 0.7"
      row "$label (net)" "$no" "$nv" "$ni" "$goal" ;;
    *) row "${name[i]}" "${bo[i]}" "${bv[i]}" "${bi[i]}" "at most 1" ;;
  esac
done
printf '%-22s %10s %10s %7s %12s\n' "JPEG q90 bytes" "$(stat -c %s "$w/ours.jpg")" "$(stat -c %s "$w/vips.jpg")" \
  "$(bytes_ratio "$(stat -c %s "$w/ours.jpg")" "$(stat -c %s "$w/vips.jpg")")" "$(stat -c %s "$w/im.jpg")"
printf '%-22s %10s %10s %7s %12s\n' "PNG bytes" "$(stat -c %s "$w/ours.png")" "$(stat -c %s "$w/vips.png")" \
  "$(bytes_ratio "$(stat -c %s "$w/ours.png")" "$(stat -c %s "$w/vips.png")")" "$(stat -c %s "$w/im.png")"

# In-process figures (no peer).
echo
hist=$("$build/bin/bench_history_memory" --benchmark_format=json 2>/dev/null)
pic=$("$build/bin/bench_picture_bench" --benchmark_format=json --benchmark_repetitions="$runs" \
      --benchmark_filter='BM_CompositeFullNormal|BM_CompositeBandwidthReference|BM_CompositeMode/(0|34|35|36|37)/' 2>/dev/null || true)
python3 - "$hist" "$pic" <<'EOF'
import json, sys
hist = json.loads(sys.argv[1])["benchmarks"]
pic = json.loads(sys.argv[2])["benchmarks"] if sys.argv[2].strip() else []
def counter(prefix, key):
    for b in hist:
        if b["name"].startswith(prefix): return b.get(key)
def best(prefix):
    t = [b["real_time"] for b in pic if b["name"].startswith(prefix) and b.get("run_type") == "iteration"]
    return min(t) if t else None
print("%-40s %10s   %s" % ("in-process figure", "value", "goal"))
print("%-40s %10.2f   at most 2" % ("history after 20 strokes / picture", counter("BM_TwentyBrushStrokes", "x_picture")))
print("%-40s %10.2f   1" % ("layers copied: effect on 1 layer of 5", counter("BM_EffectOnOneLayerOfFive", "layers_copied")))
n, ref = best("BM_CompositeFullNormal"), best("BM_CompositeBandwidthReference")
if n and ref: print("%-40s %10.2f   at most 3" % ("10 Normal layers / memcpy of the bytes", n / ref))
normal = best("BM_CompositeMode/0/")
for mode, label in ((34, "Hue"), (35, "Saturation"), (36, "Color"), (37, "Luminosity")):
    t = best("BM_CompositeMode/%d/" % mode)
    if normal and t: print("%-40s %10.2f   at most 4" % (label + " mode / Normal", t / normal))
EOF

# Start-up of the editor (whole processes on a virtual display).
echo
bash bench/startup.sh "$runs" || echo "start-up: not measured (bench/startup.sh failed)"
