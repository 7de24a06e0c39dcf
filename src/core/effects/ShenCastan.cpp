/*
 * Turns a raster into a black and white edge map in place. The luma is copied out first, and the
 * stages then pass arrays of one value per pixel along: smoothed luma, sign map, edge strengths
 * with optional thinning, and finally edge flags. The raster is overwritten after the last of
 * these, so the source picture stays intact until then. Rows or column strips are shared out in
 * parallel where their results do not depend on each other, while thinning, histogram and edge
 * growth run in sequence.
 */
#include "core/effects/ShenCastan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/effects/ToneAdjust.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

constexpr float kMinStrength = 2.0f;

// In-place ISEF along one line of n values with stride `step`: r1 + r2 - x, where
// r1[i] = x[i] + b r1[i-1] and r2[i] = x[i] + b r2[i+1], the border values repeated for ever.
void IsefLine(float* v, int n, std::size_t step, float b, std::vector<float>& tmp) {
    tmp.resize(std::size_t(n));
    // The weights 1 + 2(b + b^2 + ...) add up to (1 + b) / (1 - b), which is 19 for b = 0.9; c is
    // the inverse, so a constant line keeps its value apart from rounding.
    const float c = (1 - b) / (1 + b);
    float r = 0;
    for (int i = 0; i < n; ++i) {
        const float x = v[std::size_t(i) * step];
        // x + bx + b^2 x + ... = x / (1 - b) is the state that an endlessly repeated border value
        // leaves behind.
        r = i == 0 ? x / (1 - b) : x + b * r;
        tmp[std::size_t(i)] = r;
    }
    float q = 0;
    for (int i = n - 1; i >= 0; --i) {
        // Read before the result overwrites it, as both the backward state and the subtraction
        // need it. One x is subtracted because both passes include the pixel itself.
        const float x = v[std::size_t(i) * step];
        q = i == n - 1 ? x / (1 - b) : x + b * q;
        v[std::size_t(i) * step] = c * (tmp[std::size_t(i)] + q - x);
    }
}

} // namespace

void ShenCastanEdges(TRaster& raster, const TShenCastanParams& p) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    const std::size_t N = std::size_t(W) * std::size_t(H);
    // Keeps 1 - b above zero, since the filter divides by it.
    const float b = float(std::clamp(p.Smoothing, 0.01, 0.99));
    ReportProgress(0);
    std::vector<std::uint8_t> luma(N);
    ParallelRows(H, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const std::uint8_t* s = raster.Row(y);
            // The pixel's bytes lie in the order blue, green, red, while Luma601 takes red first.
            for (int x = 0; x < W; ++x, s += 3) luma[std::size_t(y) * std::size_t(W) + std::size_t(x)] = std::uint8_t(Luma601(s[2], s[1], s[0]));
        }
    });
    // ISEF: rows, then columns (as row sweeps over the whole width, so memory is read in order).
    std::vector<float> sm(N);
    for (std::size_t i = 0; i < N; ++i) sm[i] = luma[i];
    ParallelRows(H, [&](int first, int last) {
        std::vector<float> tmp;
        for (int y = first; y < last; ++y) IsefLine(sm.data() + std::size_t(y) * std::size_t(W), W, 1, b, tmp);
    }, std::int64_t(W) * 10);
    ReportProgress(20);
    {
        const float c = (1 - b) / (1 + b);
        // The range shared out here is columns: each block filters the strip from x0 to x1 - 1 and
        // writes no column outside it. acc holds one running state per column of the strip.
        ParallelRows(W, [&](int x0, int x1) {
            const int n = x1 - x0;
            std::vector<float> r1(std::size_t(n) * std::size_t(H));
            std::vector<float> acc(static_cast<std::size_t>(n));
            for (int y = 0; y < H; ++y) {
                const float* s = sm.data() + std::size_t(y) * std::size_t(W) + std::size_t(x0);
                float* d = r1.data() + std::size_t(y) * std::size_t(n);
                for (int i = 0; i < n; ++i) {
                    acc[std::size_t(i)] = y == 0 ? s[i] / (1 - b) : s[i] + b * acc[std::size_t(i)];
                    d[i] = acc[std::size_t(i)];
                }
            }
            // sm still holds the row-filtered values here, because the downward pass wrote to r1;
            // each row is replaced once the upward state has taken it in.
            for (int y = H - 1; y >= 0; --y) {
                float* s = sm.data() + std::size_t(y) * std::size_t(W) + std::size_t(x0);
                const float* d = r1.data() + std::size_t(y) * std::size_t(n);
                for (int i = 0; i < n; ++i) {
                    const float x = s[i];
                    acc[std::size_t(i)] = y == H - 1 ? x / (1 - b) : x + b * acc[std::size_t(i)];
                    s[i] = c * (d[i] + acc[std::size_t(i)] - x);
                }
            }
        }, std::int64_t(H) * 10);
    }
    ReportProgress(40);
    // Band-limited Laplacian sign.
    std::vector<std::uint8_t> bli(N);
    // Next to a step the dark side is smoothed upward and gets 1, the bright side is smoothed
    // downward and gets 0.
    for (std::size_t i = 0; i < N; ++i) bli[i] = sm[i] - float(luma[i]) > 0 ? 1 : 0;
    sm.clear();
    sm.shrink_to_fit();

    auto L = [&](int x, int y) { return int(luma[std::size_t(std::clamp(y, 0, H - 1)) * std::size_t(W) + std::size_t(std::clamp(x, 0, W - 1))]); };
    // Outside counts as 1, so the picture's border is not taken for a change to 0.
    auto B = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return 1;
        return int(bli[std::size_t(y) * std::size_t(W) + std::size_t(x)]);
    };
    // Adaptive gradient at the candidates; running column sums over the window's rows.
    const int half = std::max(1, p.Window) / 2;
    std::vector<float> grad(N, 0.0f);
    ParallelRows(H, [&](int first, int last) {
        const std::size_t cols = static_cast<std::size_t>(W);
        std::vector<std::uint32_t> onSum(cols), onCount(cols), all(cols);
        // Adds a row (sign 1) or takes it out again (sign -1). The cast turns -1 into 2^32 - 1,
        // and because unsigned arithmetic wraps, adding that times v subtracts v.
        auto addRow = [&](int yy, int sign) {
            const int y = std::clamp(yy, 0, H - 1);
            const std::uint8_t* l = luma.data() + std::size_t(y) * std::size_t(W);
            const std::uint8_t* s = bli.data() + std::size_t(y) * std::size_t(W);
            for (int x = 0; x < W; ++x) {
                const std::uint32_t v = l[x];
                all[std::size_t(x)] += std::uint32_t(sign) * v;
                onSum[std::size_t(x)] += std::uint32_t(sign) * (s[x] ? v : 0u);
                onCount[std::size_t(x)] += std::uint32_t(sign) * std::uint32_t(s[x]);
            }
        };
        // Each block builds the sums for its own first row, so it needs nothing from the block
        // before it.
        for (int y = first - half; y <= first + half; ++y) addRow(y, 1);
        const double area = double(2 * half + 1) * double(2 * half + 1);
        for (int y = first; y < last; ++y) {
            if (y > first) {
                addRow(y - half - 1, -1);
                addRow(y + half, 1);
            }
            for (int x = 0; x < W; ++x) {
                if (!B(x, y)) continue;
                const int gy = L(x, y + 1) - L(x, y - 1), gx = L(x + 1, y) - L(x - 1, y);
                // The candidate lies on the dark side of the edge: its own sign is 1, and the luma
                // rises toward the neighbour whose sign is 0.
                const bool candidate = (B(x, y + 1) == 0 && gy > 0) || (B(x, y - 1) == 0 && gy < 0) ||
                                       (B(x + 1, y) == 0 && gx > 0) || (B(x - 1, y) == 0 && gx < 0);
                if (!candidate) continue;
                double s1 = 0, n1 = 0, s0 = 0;
                for (int k = -half; k <= half; ++k) {
                    const std::size_t j = std::size_t(std::clamp(x + k, 0, W - 1));
                    s1 += onSum[j];
                    n1 += onCount[j];
                    s0 += all[j];
                }
                // The total covers both parts, so taking off the positive part leaves the other.
                // With a mean of 50 under the 1s and 200 under the 0s the strength is 150.
                s0 -= s1;
                const double n0 = area - n1;
                // Each mean needs at least one pixel; a window with a single sign throughout
                // leaves the strength at 0.
                if (n1 <= 0 || n0 <= 0) continue;
                grad[std::size_t(y) * std::size_t(W) + std::size_t(x)] = float(std::fabs(s1 / n1 - s0 / n0));
            }
        }
    }, std::int64_t(W) * 30);
    ReportProgress(70);
    if (p.Thinning > 0) {
        // Compared against a copy, so a pixel zeroed earlier in the scan still counts for its
        // neighbours.
        const std::vector<float> g0 = grad;
        auto G = [&](int x, int y) { return x < 0 || y < 0 || x >= W || y >= H ? 0.0f : g0[std::size_t(y) * std::size_t(W) + std::size_t(x)]; };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float& g = grad[std::size_t(y) * std::size_t(W) + std::size_t(x)];
                if (g <= 0) continue;
                const float across = std::max(std::max(G(x - 1, y), G(x + 1, y)), std::max(G(x, y - 1), G(x, y + 1)));
                if (g < float(p.Thinning) * across) g = 0;
            }
    }
    // Thresholds from the histogram of every pixel's strength (0..255 in steps of 1/4).
    std::vector<std::uint64_t> hist(1024, 0);
    // A strength of 10.6 falls in bin 42, whose lower edge is 10.5.
    for (float g : grad) ++hist[std::size_t(std::clamp(int(g * 4), 0, 1023))];
    const double ratio = std::clamp(p.Ratio, 0.0, 1.0);
    // Pixels without any strength count too. If they alone make up this share, bin 0 is chosen and
    // kMinStrength becomes the threshold.
    const double below = ratio * double(N);
    double acc = 0;
    int hiBin = 1023;
    for (int i = 0; i < 1024; ++i) {
        acc += double(hist[std::size_t(i)]);
        if (acc >= below) {
            hiBin = i;
            break;
        }
    }
    // The bin's lower edge, so that the strongest pixels themselves pass. A difference of
    // less than two grey levels is never an edge: in smooth gradients the Laplacian crosses
    // zero at every quantisation step.
    const float high = std::max(float(hiBin) / 4.0f, kMinStrength);
    // A high threshold of 40 gives a low one of 20; a high one of 3 gives 2, not 1.5.
    const float low = p.Hysteresis ? std::max(high / 2, kMinStrength) : high;
    std::vector<std::uint8_t> edge(N, 0);
    std::vector<int> stack;
    for (std::size_t i = 0; i < N; ++i) {
        if (grad[i] < high || edge[i]) continue;
        edge[i] = 1;
        stack.push_back(int(i % std::size_t(W)));
        stack.push_back(int(i / std::size_t(W)));
        while (p.Hysteresis && !stack.empty()) {
            const int y = stack.back();
            stack.pop_back();
            const int x = stack.back();
            stack.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                    const std::size_t j = std::size_t(ny) * std::size_t(W) + std::size_t(nx);
                    if (edge[j] || grad[j] < low || grad[j] <= 0) continue;
                    // Marked when pushed, not when popped, so no pixel enters the stack twice. x
                    // goes in before y, which is why y comes out first.
                    edge[j] = 1;
                    stack.push_back(nx);
                    stack.push_back(ny);
                }
        }
        // Without hysteresis the loop above does not run, and the seed's two numbers are dropped
        // here.
        stack.clear();
    }
    ReportProgress(90);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* d = raster.Row(y);
        const std::uint8_t* e = edge.data() + std::size_t(y) * std::size_t(W);
        for (int x = 0; x < W; ++x) std::memset(d + 3 * x, e[x] ? 255 : 0, 3);
    }
    ReportProgress(100);
}

} // namespace lumivra
