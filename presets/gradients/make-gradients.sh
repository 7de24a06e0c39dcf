#!/usr/bin/env bash
# Writes the gradient presets that ship with Lumivra. Stops are POSITION:OPACITY:RRGGBB.
# Usage: make-gradients.sh [path/to/lumivra-cli]   (default: build/bin/lumivra-cli)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="${1:-$here/../../build/bin/lumivra-cli}"
make() { "$cli" gradient-make "$here/$1" "${@:2}"; }

make "Black to White.grd"   "Black to White"   0:255:000000 100:255:ffffff
make "Fade to Black.grd"    "Fade to Black"    0:0:000000 100:255:000000
make "Rainbow.grd"          "Rainbow"          0:255:ff0000 17:255:ffff00 33:255:00ff00 50:255:00ffff \
                                               67:255:0000ff 83:255:ff00ff 100:255:ff0000
make "Sunset.grd"           "Sunset"           0:255:1a0a3c 40:255:b0305a 70:255:f08030 100:255:ffe080
make "Chrome.grd"           "Chrome"           0:255:f0f0f0 30:255:606070 50:255:202028 52:255:a08c6e \
                                               75:255:f5e6c8 100:255:ffffff
make "Copper.grd"           "Copper"           0:255:3a1a0a 50:255:c87840 70:255:f0b890 100:255:7a3a18
make "Sky.grd"              "Sky"              0:255:1c4f9c 60:255:7fb2e5 100:255:e8f2ff
make "Glow.grd"             "Glow"             0:255:ffffc0 30:200:ffd040 100:0:ff6000
make "Fire.grd"             "Fire"             0:255:000000 30:255:8c0a00 55:255:f04000 80:255:ffc020 100:255:ffffe0
make "Ocean.grd"            "Ocean"            0:255:021028 45:255:0a5a8c 75:255:20a0a8 100:255:c8f0e8
make "Pastel.grd"           "Pastel"           0:255:ffc8dc 33:255:dcc8ff 66:255:c8f0dc 100:255:fff0c0
make "Steel.grd"            "Steel"            0:255:4a5058 25:255:c8ccd4 50:255:707880 75:255:e8ecf0 100:255:5a6068
make "Spring.grd"           "Spring"           0:255:2a7a1a 60:255:9cd040 100:255:fff070
make "Fade to White.grd"    "Fade to White"    0:0:ffffff 100:255:ffffff
