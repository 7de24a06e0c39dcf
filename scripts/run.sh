#!/usr/bin/env bash
# Sets up, builds and starts the editor, optionally opening a picture:
#   scripts/run.sh [picture-or-address]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
APP="$PWD/build/bin/lumivra"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Lumivra on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$APP" "$@"
fi
exec "$APP" "$@"
