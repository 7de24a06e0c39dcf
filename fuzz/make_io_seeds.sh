#!/usr/bin/env bash
# Makes the seed corpus of the picture reader fuzz targets added for PCX, DCX, TGA, PNM, WBMP,
# Photoshop, GIMP, camera RAW, DICOM, metafiles and video. Needs ImageMagick, ffmpeg, a built
# lumivra-cli (build/bin) and g++ with the libtiff headers; the DICOM, WMF, XCF and DNG seeds come
# from the builders the tests use (tests/core/io/SampleFiles.h).
# Files of the corpus folders that this script does not make are inputs that once crashed a
# reader (kept so that the corpus replay catches a regression): leave them.
# Usage: fuzz/make_io_seeds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
c=fuzz/corpus
cli=build/bin/lumivra-cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 24x16 gradient:red-blue -fill lime -draw "rectangle 3,3 9,9" "$tmp/src.png"
convert -size 24x16 xc:none -fill red -draw "circle 12,8 12,2" "$tmp/alpha.png"

convert "$tmp/src.png" $c/io_pcx/true.pcx
convert "$tmp/src.png" -colors 16 $c/io_pcx/palette.pcx
convert "$tmp/src.png" -monochrome $c/io_pcx/mono.pcx
convert "$tmp/src.png" -monochrome -type palette -depth 1 -define pcx:planes=4 $c/io_pcx/planes.pcx 2>/dev/null || true
convert "$tmp/src.png" "$tmp/alpha.png" $c/io_dcx/two.dcx
$cli convert "$tmp/src.png" $c/io_dcx/ours.dcx
convert "$tmp/src.png" -orient TopLeft $c/io_tga/top.tga
convert "$tmp/src.png" -compress RLE $c/io_tga/rle.tga
convert "$tmp/src.png" -colors 16 -type palette $c/io_tga/palette.tga
convert "$tmp/alpha.png" $c/io_tga/alpha.tga
convert "$tmp/src.png" -depth 16 $c/io_pnm/p6_16.ppm
convert "$tmp/src.png" -compress none $c/io_pnm/p3.ppm
convert "$tmp/src.png" -colorspace gray $c/io_pnm/p5.pgm
convert "$tmp/src.png" -monochrome $c/io_pnm/p4.pbm
convert "$tmp/src.png" -monochrome -compress none $c/io_pnm/p1.pbm
convert "$tmp/src.png" -monochrome $c/io_wbmp/a.wbmp
convert "$tmp/src.png" $c/io_psd/flat.psd
convert "$tmp/src.png" -depth 16 $c/io_psd/deep.psd
convert "$tmp/src.png" "$tmp/alpha.png" "$tmp/src.png" $c/io_psd/im_layers.psd
convert "$tmp/src.png" -colorspace gray $c/io_psd/grey.psd
$cli convert "$c/io_psd/im_layers.psd" $c/io_psd/ours.psd --all
ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 4 -c:v mpeg4 $c/io_video/a.avi
ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 4 -c:v mpeg1video $c/io_video/b.mpg
ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=16x16:rate=25 -frames:v 4 -c:v wmv2 $c/io_video/c.wmv

cat > "$tmp/seeds.cpp" <<'CPP'
#include "SampleFiles.h"
#include <fstream>
using namespace lumivra::iotest;
static void Put(const char* path, const TFileBytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
int main(int, char** argv) {
    const std::string c = argv[1];
    TDicomSpec grey;
    grey.Width = 4, grey.Height = 2, grey.WindowCentre = "100", grey.WindowWidth = "200", grey.Intercept = "-10";
    grey.Samples = {0, 50, 100, 150, 200, 250, 300, 350};
    Put((c + "/io_dicom/grey16.dcm").c_str(), MakeDicom(grey));
    TDicomSpec frames;
    frames.Width = 2, frames.Height = 2, frames.Frames = 2, frames.BitsAllocated = 8, frames.Photometric = "MONOCHROME1";
    frames.Samples = {0, 1, 2, 3, 4, 5, 6, 7};
    Put((c + "/io_dicom/frames8.dcm").c_str(), MakeDicom(frames));
    TDicomSpec rgb;
    rgb.Width = 2, rgb.Height = 1, rgb.BitsAllocated = 8, rgb.Photometric = "RGB", rgb.Samples = {255, 0, 0, 0, 0, 255};
    Put((c + "/io_dicom/rgb.dcm").c_str(), MakeDicom(rgb));
    Put((c + "/io_wmf/rect.wmf").c_str(), MakeWmf(1440, 720, 0x0000FF, 100, 100, 700, 600));
    Put((c + "/io_raw/grey.nef").c_str(), MakeDng(32, 24, 20000, 6));
    TXcfLayer top{"Top", 5, 4, 2, 1, 128, false, 4, std::vector<std::uint8_t>(5 * 4 * 4, 200)};
    TXcfLayer bottom{"Bottom", 70, 3, 0, 0, 255, true, 0, std::vector<std::uint8_t>(70 * 3 * 4, 90)};
    Put((c + "/io_xcf/plain.xcf").c_str(), MakeXcf(70, 3, {top, bottom}, 0));
    Put((c + "/io_xcf/rle.xcf").c_str(), MakeXcf(70, 3, {top, bottom}, 1));
    TFileBytes emf(108, 0);
    emf[0] = 1, emf[4] = 108;
    std::memcpy(emf.data() + 40, " EMF", 4);
    Put((c + "/io_emf/header.emf").c_str(), emf);
}
CPP
g++ -std=c++20 -I tests/core/io "$tmp/seeds.cpp" -o "$tmp/seeds" $(pkg-config --cflags --libs libtiff-4)
"$tmp/seeds" $c
