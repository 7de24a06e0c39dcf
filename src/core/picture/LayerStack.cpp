/*
 * Holds a picture's layers from bottom to top with a current index, and composites them.
 * Operations that change the vector also set FCurrent, so that it still points at a remaining
 * layer. Remove and Move treat a layer and the mask directly above it as one block. DrawLayerOnto
 * does the pixel work for both Merge and FlattenVisible, and Flatten stores the result of the
 * latter in layer 0.
 */
#include "core/picture/LayerStack.h"

#include <algorithm>

#include "core/picture/BlendModes.h"

namespace lumivra {

TLayerStack::TLayerStack(const TLayerStack& other) : FCurrent(other.FCurrent) {
    FLayers.reserve(other.FLayers.size());
    for (const auto& l : other.FLayers) FLayers.push_back(std::make_unique<TLayer>(*l));
}

TLayerStack& TLayerStack::operator=(const TLayerStack& other) {
    if (this != &other) {
        // Building the copy first leaves this stack as it was if an allocation throws. The move
        // then destroys the old layers, so references to them end here.
        TLayerStack copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TLayerStack::SetCurrentIndex(int i) {
    if (i >= 0 && i < Count()) FCurrent = i;
}

int TLayerStack::Add(int width, int height) {
    if (Count() > 0) {
        width = Current().Width();
        height = Current().Height();
    }
    TLayer layer;
    layer.Bitmap = TLayerBitmap(width, height, clWhite, 255);
    // Count() before the append equals the new index: on a stack of two, "Layer 2" lands at index
    // 2.
    layer.Name = "Layer " + std::to_string(Count());
    return Append(std::move(layer));
}

int TLayerStack::Append(TLayer layer) {
    FLayers.push_back(std::make_unique<TLayer>(std::move(layer)));
    FCurrent = Count() - 1;
    return FCurrent;
}

bool TLayerStack::Remove(int i) {
    if (Count() <= 1 || i < 0 || i >= Count()) return false;
    int n = 1;
    // The mask goes too only if a layer remains afterwards. With just a layer and its mask,
    // removing index 0 takes the layer alone and the mask stays.
    if (i + 1 < Count() && FLayers[std::size_t(i + 1)]->IsMask && Count() - 2 >= 1) n = 2;
    FLayers.erase(FLayers.begin() + i, FLayers.begin() + i + n);
    // Removing index 0 and its mask from four layers turns current 3 into 1, the same layer as
    // before. A current index inside the removed block goes to the layer that slid into its place.
    if (FCurrent >= i + n)
        FCurrent -= n;
    else if (FCurrent >= i)
        FCurrent = std::min(i, Count() - 1);
    FCurrent = std::clamp(FCurrent, 0, Count() - 1);
    return true;
}

void TLayerStack::RemoveAllButFirst() {
    if (FLayers.size() > 1) FLayers.resize(1);
    FCurrent = 0;
}

bool TLayerStack::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count()) return false;
    if (from == to) {
        FCurrent = from;
        return true;
    }
    int n = 1;
    if (from + 1 < Count() && FLayers[std::size_t(from + 1)]->IsMask) n = 2;
    std::vector<std::unique_ptr<TLayer>> block;
    for (int k = 0; k < n; ++k) block.push_back(std::move(FLayers[std::size_t(from + k)]));
    FLayers.erase(FLayers.begin() + from, FLayers.begin() + from + n);
    // The target index counts in the stack without the block. Moving A from 0 to 3 in A, mask, B,
    // C leaves B, C, so 3 is clamped to 2 and the result is B, C, A, mask with current 2.
    const int at = std::clamp(to, 0, Count());
    for (int k = 0; k < n; ++k) FLayers.insert(FLayers.begin() + at + k, std::move(block[std::size_t(k)]));
    FCurrent = at;
    return true;
}

void DrawLayerOnto(const TLayer& layer, TLayerBitmap& target, int targetX, int targetY) {
    const TRect tr{targetX, targetY, targetX + target.Width(), targetY + target.Height()};
    const TRect r = tr.Intersect(layer.Bounds());
    if (r.IsEmpty()) return;
    const int opacity = std::clamp(layer.Opacity, 0, 255);
    if (opacity == 0) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        const std::uint8_t* s = layer.Bitmap.Colour.Pixel(r.Left - layer.PosX, y - layer.PosY);
        const std::uint8_t* sa = layer.Bitmap.Alpha.Pixel(r.Left - layer.PosX, y - layer.PosY);
        std::uint8_t* d = target.Colour.Pixel(r.Left - targetX, y - targetY);
        std::uint8_t* da = target.Alpha.Pixel(r.Left - targetX, y - targetY);
        for (int x = r.Left; x < r.Right; ++x, s += 3, d += 3, ++sa, ++da) {
            // The smaller value is the weight, not the product: opacity 128 gives 100 over alpha
            // 100 and 128 over alpha 200.
            const int w = std::min(opacity, int(*sa));
            if (w == 0) continue;
            std::uint8_t b[3];
            BlendPixel(layer.BlendMode, s, d, b);
            const int la = *da;
            if (la == 0) {
                // Nothing below to blend with.
                std::copy(s, s + 3, d);
                *da = std::uint8_t(w);
                continue;
            }
            // Over an opaque pixel the coverage stays 255, so a plain mix is enough and alpha
            // needs no update.
            if (la == 255) {
                for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(MixChannel(d[c], b[c], w));
                continue;
            }
            // The pixel below is partly transparent: weigh both colours by their coverage.
            const int outA = la + (w * (255 - la) + 127) / 255;
            for (int c = 0; c < 3; ++c) {
                const int num = w * 255 * b[c] + la * (255 - w) * d[c];
                const int den = 255 * outA;
                // With la = 128 and w = 128, outA is 192, and b = 200 over d = 100 gives 167. The
                // limit is needed because outA is rounded: la = 150, w = 1 and both colours 255
                // would give 256.
                d[c] = std::uint8_t(std::min(255, (num + den / 2) / den));
            }
            *da = std::uint8_t(outA);
        }
    }
}

bool TLayerStack::Merge(int lower, int upper) {
    if (lower < 0 || upper < 0 || lower >= Count() || upper >= Count() || lower == upper) return false;
    TLayer& lo = Layer(lower);
    DrawLayerOnto(Layer(upper), lo.Bitmap, lo.PosX, lo.PosY);
    const bool wasCurrentUpper = FCurrent == upper;
    FLayers.erase(FLayers.begin() + upper);
    // Erasing upper shifts the layers above it down by one: Merge(2, 0) with layer 0 current ends
    // with current 1, where lower now sits.
    if (wasCurrentUpper)
        FCurrent = upper > lower ? lower : lower - 1;
    else if (FCurrent > upper)
        --FCurrent;
    FCurrent = std::clamp(FCurrent, 0, Count() - 1);
    return true;
}

TLayerBitmap FlattenVisible(const TLayerStack& layers) {
    if (layers.Count() == 0) return {};
    const TLayer& base = layers[0];
    TLayerBitmap out;
    if (base.Visible) {
        out = base.Bitmap;
        const std::uint8_t limit = std::uint8_t(std::clamp(base.Opacity, 0, 255));
        if (limit < 255)
            for (int y = 0; y < out.Height(); ++y) {
                std::uint8_t* a = out.Alpha.Row(y);
                for (int x = 0; x < out.Width(); ++x) a[x] = std::min(a[x], limit);
            }
    } else {
        // Alpha 0 makes the first visible layer drawn here bring its own colour instead of
        // blending with the white.
        out = TLayerBitmap(base.Width(), base.Height(), clWhite, 0);
    }
    for (int i = 1; i < layers.Count(); ++i)
        if (layers[i].Visible) DrawLayerOnto(layers[i], out, base.PosX, base.PosY);
    return out;
}

void TLayerStack::Flatten() {
    if (Count() == 0) return;
    TLayer& base = Layer(0);
    if (Count() > 1) {
        base.Bitmap = FlattenVisible(*this);
        FLayers.resize(1);
        // The old opacity is already worked into the alpha; keeping it would also limit the layers
        // just merged in.
        base.Opacity = 255;
        base.BlendMode = 0;
        base.IsMask = false;
    }
    FCurrent = 0;
    base.Name = "Background";
    base.Visible = true;
}

} // namespace lumivra
