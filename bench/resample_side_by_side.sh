#!/usr/bin/env bash
# Lanczos-3 resampling of a 6000 x 4000 24-bit picture to 25 % (1500 x 1000) and to 200 %
# (12000 x 8000): Lumivra's resampler (bench_ResampleBench, in memory) beside libvips and
# ImageMagick. The peers read and write an uncompressed file in a memory-backed folder
# (libvips its own .v format, which it maps), so their times carry little beyond the
# resampling itself. Both wall time and CPU time (all threads) are shown: on a busy machine
# compare the CPU times.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF >/dev/null
cmake --build build-bench --target bench_ResampleBench >/dev/null
echo "Lumivra (real time, process CPU time):"
build-bench/bin/bench_ResampleBench --benchmark_filter='BM_Resample/5/(1500|12000)/' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true
base=/tmp; [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
tmp="$(mktemp -d "$base/lumivra-bench.XXXXXX")"; trap 'rm -rf "$tmp"' EXIT
vips gaussnoise "$tmp/n.v" 6000 4000 --mean 128 --sigma 40
vips cast "$tmp/n.v" "$tmp/g.v" uchar
vips bandjoin "$tmp/g.v $tmp/g.v $tmp/g.v" "$tmp/in.v"
rm -f "$tmp/n.v" "$tmp/g.v"
for scale in 0.25 2; do
    echo "libvips $(vips --version) (vips resize $scale, lanczos3):"
    for i in 1 2 3; do
        /usr/bin/time -f "  %e s wall, %U s user + %S s system" vips resize "$tmp/in.v" "$tmp/out.v" "$scale" --kernel lanczos3
        rm -f "$tmp/out.v"
    done
done
if command -v convert >/dev/null; then
    vips copy "$tmp/in.v" "$tmp/in.ppm"
    echo "ImageMagick (Lanczos, -resize 1500x1000!):"
    /usr/bin/time -f "  %e s wall, %U s user + %S s system" convert "$tmp/in.ppm" -filter Lanczos -resize '1500x1000!' "$tmp/im.ppm"
fi
