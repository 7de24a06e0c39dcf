#!/usr/bin/env bash
# Side by side: one Save for Web JPEG preview round trip of a 12-megapixel picture
# (bench_websave_bench: encode at quality 80, progressive, optimised tables, into the scratch
# file, measure, decode back, losses) beside the same encode + decode with libvips and
# ImageMagick. Not part of CI.
# Usage: bench/websave_side_by_side.sh [RUNS]   (vips/ImageMagick: best of RUNS, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build-bench -G Ninja -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF -DLUMIVRA_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_websave_bench >/dev/null

# A 4000 x 3000 photo-like picture, held uncompressed.
vips xyz "$work/xy.v" 4000 3000
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 4 --mean 0
vips linear "$work/xy.v" "$work/lin.v" "0.06 0.08" "20 10"
vips bandjoin "$work/lin.v $work/noise.v" "$work/bands.v"
vips cast "$work/bands.v" "$work/pic.v" uchar
convert "$work/pic.v" "$work/pic.ppm" 2>/dev/null || vips copy "$work/pic.v" "$work/pic.ppm"

best() {  # best wall time in ms of running the shell text "$1" $runs times
  local best=999999 t0 t1 ms
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); bash -c "$1" >/dev/null 2>&1; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

export VIPS_CONCURRENCY=1
echo "JPEG round trip (encode q80 progressive optimised + decode), best of $runs, ms:"
echo "  vips (one thread)  $(best "vips copy $work/pic.v '$work/o.jpg[Q=80,interlace,optimize-coding]' && vips copy $work/o.jpg $work/back.v")"
echo "  ImageMagick        $(best "convert $work/pic.ppm -quality 80 -interlace Plane $work/o2.jpg && convert $work/o2.jpg $work/back.ppm")"
echo
echo "Lumivra (the window's preview, in process):"
build-bench/bin/bench_websave_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
