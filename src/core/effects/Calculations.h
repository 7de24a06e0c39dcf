#pragma once
// Channel calculations: a layer split into four grey channels (red, green, blue, alpha),
// mixed by a 4 x 4 matrix, and written back into the layer. The calculations dialog and
// `lumivra-cli calc` both run these.
#include <array>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

// The four channels in this order: 0 red, 1 green, 2 blue, 3 alpha. All of one size.
struct TChannelSet {
    std::array<TByteMap, 4> Channel;
    int Width() const { return Channel[0].Width(); }
    int Height() const { return Channel[0].Height(); }
};

// M[i][j] is the weight of input channel i in output channel j (the dialog's e(i+1)(j+1)).
using TChannelMatrix = std::array<std::array<double, 4>, 4>;

TChannelMatrix IdentityChannelMatrix();

// The layer's red, green and blue bytes and its alpha, each as a channel.
TChannelSet SplitChannels(const TLayerBitmap& layer);

// For every pixel, output j = round(R m[0][j] + G m[1][j] + B m[2][j] + A m[3][j]) (ties to
// even), kept as one byte (modulo 256, so 400 becomes 144 and -1 becomes 255). Every output
// is computed from the values before any channel changed.
void ApplyChannelMatrix(TChannelSet& channels, const TChannelMatrix& m);

// Writes the channels into the whole layer: colour bytes from channels 0..2, alpha from 3.
// The layer must have the channels' size.
void MergeChannels(const TChannelSet& channels, TLayerBitmap& layer);

// A channel as an opaque grey picture (all three bytes equal the channel's value).
TLayerBitmap ChannelPicture(const TByteMap& channel);
// A picture as one channel: its grey level (BT.601 luminance; exact for grey pictures).
TByteMap ChannelFromPicture(const TRaster& picture);

// A real number as the user typed it: blanks around it are ignored, "." or "," is the
// decimal separator, an exponent may follow. Anything else (or an empty text, or a value
// beyond the double range) throws EConvertError "'text' is not a valid floating point value".
double TextToFloat(const std::string& text);

// Sixteen entries row by row (e11, e12, ..., e44). Every entry is converted before the
// matrix is returned, so a bad entry leaves the caller's matrix as it was.
TChannelMatrix ParseChannelMatrix(const std::vector<std::string>& entries);

} // namespace lumivra
