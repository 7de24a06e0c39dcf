#!/usr/bin/env bash
# Start-up of the editor, measured from outside, whole processes:
#
#   bench/startup.sh [RUNS]        (default 5)
#
#  - "start-up to first window paint": `lumivra` with no picture, from the start of the
#    process to the first paint of the main window;
#  - "open 24-MP JPEG to first picture paint": `lumivra picture.jpg` (6000 x 4000, quality 90,
#    photo-like), from the start of the process to the first paint of the picture's canvas.
# The editor reports each figure itself (LUMIVRA_QUIT_AFTER_PAINT=1, see docs/architecture.md)
# and quits. Runs go to a virtual X display (Xvfb), or to Qt's offscreen platform where Xvfb
# is missing, with a fresh settings folder; the picture has been opened once before the timed
# runs, so the recent list holds it as it would for a user. Prints the minimum and the median
# of RUNS runs of each. LUMIVRA_APP picks the editor (default build/bin/lumivra, built with
# scripts/build.sh when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
app=${LUMIVRA_APP:-$PWD/build/bin/lumivra}
if [ ! -x "$app" ]; then
  bash scripts/build.sh >/dev/null
fi
command -v vips >/dev/null || { echo "startup.sh: vips not found (scripts/setup.sh installs it)"; exit 1; }

base=/tmp; [ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
w="$(mktemp -d "$base/lumivra-startup.XXXXXX")"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$w"
}
trap cleanup EXIT

# The picture: smooth colour and a little noise, as in bench/side_by_side.sh.
vips xyz "$w/xy.v" 6000 4000
vips gaussnoise "$w/noise.v" 6000 4000 --sigma 4 --mean 0
vips linear "$w/xy.v" "$w/lin.v" "0.03 0.06" "20 10"
vips bandjoin "$w/lin.v $w/noise.v" "$w/bands.v"
vips cast "$w/bands.v" "$w/in.v" uchar
vips copy "$w/in.v" "$w/picture.jpg[Q=90]"
rm -f "$w"/*.v

# A display of our own.
platform=()
if command -v Xvfb >/dev/null; then
  exec 3<> "$w/displayfd"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$w/displayfd" ] && break; sleep 0.1; done
  display=$(head -n1 "$w/displayfd" | tr -d '[:space:]')
  [ -n "$display" ] || { echo "startup.sh: Xvfb did not start"; exit 1; }
  platform=(env DISPLAY=":$display" QT_QPA_PLATFORM=xcb)
  where="Xvfb"
else
  platform=(env QT_QPA_PLATFORM=offscreen)
  where="offscreen platform"
fi
mkdir -p "$w/config"
run() {  # prints the figure named $1 of one run of the editor with the arguments after it
  local what=$1; shift
  "${platform[@]}" LUMIVRA_CONFIG_DIR="$w/config" XDG_RUNTIME_DIR="$w" LUMIVRA_QUIT_AFTER_PAINT=1 \
    timeout 60 "$app" "$@" 2>/dev/null | sed -n "s/^$what: \([0-9]*\) ms$/\1/p" | head -n1
}
run "first picture paint" "$w/picture.jpg" >/dev/null  # warms the caches; fills the recent list

declare -a win pic
for ((r = 0; r < runs; r++)); do
  win+=("$(run "first window paint")")
  pic+=("$(run "first picture paint" "$w/picture.jpg")")
done
stats() {  # minimum and median of the arguments ("failed" when a run reported nothing)
  for v in "$@"; do [ -n "$v" ] || { echo "failed failed"; return; }; done
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { printf "%d %d\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
read -r wmin wmed <<< "$(stats "${win[@]}")"
read -r pmin pmed <<< "$(stats "${pic[@]}")"
printf '%-40s %8s %8s   %s\n' "start-up ($where, $runs runs)" "min ms" "median" "goal"
printf '%-40s %8s %8s   %s\n' "start-up to first window paint" "$wmin" "$wmed" "under 500"
printf '%-40s %8s %8s   %s\n' "open 24-MP JPEG to first picture paint" "$pmin" "$pmed" "under 600"
