#!/usr/bin/env bash
# Lanczos-3 downscale of a 6000 x 4000 picture to 1500 x 1000: Lumivra's resampler
# (bench_ResampleBench) beside libvips and ImageMagick on the same size. The peers' times
# include decoding and encoding a PPM, so read them as an upper bound.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF >/dev/null
cmake --build build-bench --target bench_ResampleBench >/dev/null
build-bench/bin/bench_ResampleBench --benchmark_filter='BM_Resample/5/1500'
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
convert -size 6000x4000 plasma:fractal "$tmp/in.ppm"
echo "ImageMagick (Lanczos, -resize 1500x1000!):"
/usr/bin/time -f "  %e s" convert "$tmp/in.ppm" -filter Lanczos -resize '1500x1000!' "$tmp/im.ppm"
echo "libvips (vips resize 0.25, lanczos3):"
/usr/bin/time -f "  %e s" vips resize "$tmp/in.ppm" "$tmp/vips.ppm" 0.25 --kernel lanczos3
