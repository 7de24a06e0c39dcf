#!/usr/bin/env bash
# Side by side: our JPEG and PNG decode/encode (bench_io_codecs) and libvips's `vips copy`
# on the same 24-megapixel files, in one run. Not part of CI.
# Usage: bench/io_vs_vips.sh [RUNS]   (vips timings are the best of RUNS, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build-bench -G Ninja -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF -DLUMIVRA_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_io_codecs >/dev/null

# A 6000 x 4000 photo-like picture: smooth colour with a little noise.
vips xyz "$work/xy.v" 6000 4000
vips gaussnoise "$work/noise.v" 6000 4000 --sigma 4 --mean 0
vips linear "$work/xy.v" "$work/lin.v" "0.03 0.06" "20 10"
vips bandjoin "$work/lin.v $work/noise.v" "$work/bands.v"
vips cast "$work/bands.v" "$work/pic.v" uchar
vips copy "$work/pic.v" "$work/in.jpg[Q=75]"
vips copy "$work/pic.v" "$work/in.png[compression=6]"
vips copy "$work/in.jpg" "$work/raw.v"

best() {  # best wall time in ms of running "$@" $runs times
  local best=999999 t0 t1 ms
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

export VIPS_CONCURRENCY=1
echo "vips (one thread), best of $runs, ms:"
echo "  JPEG decode  $(best vips copy "$work/in.jpg" "$work/o.v")"
echo "  JPEG encode  $(best vips copy "$work/raw.v" "$work/o.jpg[Q=75]")"
echo "  PNG decode   $(best vips copy "$work/in.png" "$work/o.v")"
echo "  PNG encode   $(best vips copy "$work/raw.v" "$work/o.png[compression=6]")"
echo
echo "lumivra (in memory, file reading excluded):"
LUMIVRA_BENCH_JPEG="$work/in.jpg" LUMIVRA_BENCH_PNG="$work/in.png" build-bench/bin/bench_io_codecs
