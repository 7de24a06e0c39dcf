#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Lumivra needs.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-tools-dev
  libqt6svg6 libgl-dev
  # picture formats and colour
  zlib1g-dev libdeflate-dev libpng-dev libjpeg-dev libgif-dev libtiff-dev libopenjp2-7-dev liblcms2-dev
  libexiv2-dev libraw-dev libwebp-dev libimagequant-dev libsane-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Windows cross compilers: test .8bf modules with PIPL resources, the 32-bit plug-in
  # record layout check
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686
  gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  # virtual display for running the editor and GUI tests headless
  xvfb xauth
  # side-by-side benchmark peers
  imagemagick libvips-tools
  # fuzzing: clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh, test.sh);
  # llvm for llvm-symbolizer in sanitizer reports
  clang libclang-rt-14-dev llvm
  # filter plug-in bridge: the 64-bit Windows C++ compiler for the x86-64 bridge, and Wine
  # (64-bit and, from the i386 architecture, 32-bit) to run .8bf modules and their tests
  g++-mingw-w64-x86-64 wine wine64 wine32:i386
  # desktop integration: the desktop's caches rebuilt after file associations change
  # (update-desktop-database, update-mime-database); xdg-mime reads them back in the tests
  desktop-file-utils shared-mime-info xdg-utils
  # output: SANE with its "test" backend (libsane1 ships it; the scan tests enable it through
  # SANE_CONFIG_DIR), bc for the batch benchmark script
  libsane1 bc
  # more picture files: DICOM (GDCM), Windows metafiles (libwmf and the fonts it draws text
  # with), video frames (FFmpeg's libraries; the ffmpeg program makes test videos)
  libgdcm-dev libwmf-dev fonts-urw-base35 libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  ffmpeg
  # text and shapes: fontconfig finds the fonts the Text tool writes with ("Arial" resolves to
  # URW's Nimbus Sans from fonts-urw-base35 above); Qt SVG draws the shapes (qt6-svg-dev above)
  fontconfig
)

# Wine's 32-bit half comes from the i386 architecture; add it once.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (32-bit Wine)"
  if [ "$(id -u)" -ne 0 ]; then sudo dpkg --add-architecture i386; else dpkg --add-architecture i386; fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
