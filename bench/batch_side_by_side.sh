#!/usr/bin/env bash
# Side by side: `lumivra-cli batch` with zoom(50) and autocorrection on a folder of
# 12-megapixel JPEGs, on one worker and on every core, beside libvips (`vips resize` with
# the Lanczos-3 kernel in a shell loop) and ImageMagick (`mogrify -resize 50% -auto-level`).
# Not part of CI.
# Usage: bench/batch_side_by_side.sh [FILES]   (default 200; needs about 3 MB of disk a file)
# LUMIVRA_CLI=path uses that lumivra-cli instead of building a release one in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cli=${LUMIVRA_CLI:-}
if [ -z "$cli" ]; then
  cmake -S . -B build-bench -G Ninja -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF -DLUMIVRA_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-bench -j2 --target lumivra-cli >/dev/null
  cli=build-bench/bin/lumivra-cli
fi

# One 4000 x 3000 photo-like picture (smooth colour with a little noise), copied FILES times.
vips xyz "$work/xy.v" 4000 3000
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 4 --mean 0
vips linear "$work/xy.v" "$work/lin.v" "0.04 0.07" "30 20"
vips bandjoin "$work/lin.v $work/noise.v" "$work/bands.v"
vips cast "$work/bands.v" "$work/pic.v" uchar
mkdir -p "$work/src"
vips copy "$work/pic.v" "$work/src/p0000.jpg[Q=85]"
for i in $(seq 1 $((files - 1))); do cp "$work/src/p0000.jpg" "$work/src/p$(printf %04d "$i").jpg"; done

run() {  # label, then the command; prints seconds
  local label=$1; shift
  rm -rf "$work/dst"; mkdir -p "$work/dst"
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
  printf '  %-44s %8.1f s\n' "$label" "$(echo "($t1 - $t0) / 1000000000" | bc -l)"
}

cores=$(nproc)
echo "$files JPEGs of 4000 x 3000, zoom(50) (Lanczos 3) and auto contrast, written as JPEG, on $cores cores:"
run "lumivra-cli batch --jobs 1" "$cli" batch "$work/src" "$work/dst" --jobs 1 'zoom(50)' autocorrection
run "lumivra-cli batch --jobs $cores" "$cli" batch "$work/src" "$work/dst" --jobs "$cores" 'zoom(50)' autocorrection
run "vips resize 0.5 lanczos3 (loop, resize only)" bash -c \
  'for f in "$1"/src/*.jpg; do vips resize "$f" "$1/dst/$(basename "$f")" 0.5 --kernel lanczos3; done' _ "$work"
run "mogrify -resize 50% -auto-level" mogrify -path "$work/dst" -filter Lanczos -resize 50% -auto-level "$work/src/*.jpg"
