#!/usr/bin/env bash
# Writes the curve presets that ship with Lumivra. Points are X,Y with levels 0..255.
# Usage: make-curves.sh [path/to/lumivra-cli]   (default: build/bin/lumivra-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../../build/bin/lumivra-cli}"
make() { "$cli" curve-make "$here/$1" "${@:2}"; }

make "Lighten.crv"           0,0 128,170 255,255
make "Darken.crv"            0,0 128,86 255,255
make "Increase Contrast.crv" 0,0 64,40 192,215 255,255
make "Decrease Contrast.crv" 0,30 128,128 255,225
make "Negative.crv"          0,255 255,0
make "Solarize.crv"          0,0 128,255 255,0
make "Posterize 4.crv"       0,0 63,0 64,85 127,85 128,170 191,170 192,255 255,255
