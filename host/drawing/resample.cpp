#include "host/drawing/resample.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace host {
namespace {

// Weights in 1/4096: a new pixel's weights along an axis add up to at most kUnit,
// so a pixel's sums over both axes stay within 32 bits.
constexpr std::uint32_t kUnit = 4096;

struct Tap {
    int index;
    std::uint32_t weight;
};

std::uint32_t units(double fraction) { return std::uint32_t(std::lround(std::clamp(fraction, 0.0, 1.0) * kUnit)); }

// The source pixels that make up each new pixel along one axis: `size` source
// pixels starting at face coordinate `origin`, the face scaled by `scale`.
struct Axis {
    int first = 0;               // the first new pixel
    std::vector<Tap> taps;       // new pixel i's are taps[starts[i]] up to taps[starts[i + 1]]
    std::vector<int> starts{0};

    int size() const { return int(starts.size()) - 1; }
    std::span<const Tap> of(int i) const {
        return std::span(taps).subspan(std::size_t(starts[std::size_t(i)]),
                                       std::size_t(starts[std::size_t(i) + 1] - starts[std::size_t(i)]));
    }
};

Axis axisTaps(int size, double origin, double scale, bool clampEdges) {
    Axis axis;
    const double start = origin * scale, end = (origin + size) * scale;
    axis.first = int(std::floor(start + 1e-9));
    const int last = int(std::ceil(end - 1e-9));
    for (int d = axis.first; d < last; ++d) {
        std::vector<Tap>& taps = axis.taps;
        if (scale >= 1) {
            // Bilinear: the new pixel's centre, in source pixels whose centres lie on whole numbers.
            const double u = (d + 0.5) / scale - 0.5 - origin;
            const int i0 = int(std::floor(u));
            const std::uint32_t right = units(u - i0);
            for (const Tap tap : {Tap{i0, kUnit - right}, Tap{i0 + 1, right}}) {
                if (tap.weight == 0) continue;
                const int index = clampEdges ? std::clamp(tap.index, 0, size - 1) : tap.index;
                if (index >= 0 && index < size) taps.push_back({index, tap.weight});
            }
        } else {
            // An average over the source pixels the new pixel covers, each by how much it covers;
            // the weights are steps between rounded running totals, so they add up exactly.
            const double from = d / scale - origin, to = (d + 1) / scale - origin;
            const auto upTo = [&](double x) { return units((std::min(x, to) - from) * scale); };
            for (int i = std::max(0, int(std::floor(from))); i < std::min(size, int(std::ceil(to))); ++i)
                if (const std::uint32_t w = upTo(i + 1) - upTo(std::max<double>(i, from)); w > 0)
                    taps.push_back({i, w});
        }
        axis.starts.push_back(int(taps.size()));
    }
    return axis;
}

}  // namespace

Patch resample(const Image& source, Transparency transparency, Edges edges, double faceX, double faceY,
               double scaleX, double scaleY) {
    const bool opaque = transparency == Transparency::Opaque;
    const Axis xs = axisTaps(source.width, faceX, scaleX, edges == Edges::Extend);
    const Axis ys = axisTaps(source.height, faceY, scaleY, edges == Edges::Extend);
    Patch patch{xs.first, ys.first, Image(xs.size(), ys.size())};
    for (int y = 0; y < patch.image.height; ++y) {
        for (int x = 0; x < patch.image.width; ++x) {
            std::uint32_t r = 0, g = 0, b = 0, cover = 0, total = 0;
            for (const Tap& ty : ys.of(y))
                for (const Tap& tx : xs.of(x)) {
                    const std::uint32_t w = tx.weight * ty.weight;
                    total += w;
                    const Pixel& p = source.at(tx.index, ty.index);
                    if (!opaque && isTransparent(p)) continue;
                    r += w * p.r, g += w * p.g, b += w * p.b, cover += w;
                }
            if (opaque) cover = total;
            if (cover == 0) continue;
            constexpr std::uint32_t whole = kUnit * kUnit;
            patch.image.at(x, y) = {std::uint8_t((r + cover / 2) / cover), std::uint8_t((g + cover / 2) / cover),
                                    std::uint8_t((b + cover / 2) / cover),
                                    std::uint8_t(opaque ? 255 : (std::min(cover, whole) * 255 + whole / 2) / whole)};
        }
    }
    return patch;
}

void drawPatch(Image& canvas, const Patch& patch, int offsetX, int offsetY, const Clip& clip) {
    const int x0 = patch.x + offsetX, y0 = patch.y + offsetY;
    const int fromX = std::max({clip.left, x0, 0}), toX = std::min({clip.right, x0 + patch.image.width, canvas.width});
    const int fromY = std::max({clip.top, y0, 0}),
              toY = std::min({clip.bottom, y0 + patch.image.height, canvas.height});
    for (int y = fromY; y < toY; ++y) {
        const Pixel* in = &patch.image.at(fromX - x0, y - y0);
        Pixel* out = &canvas.at(fromX, y);
        for (int x = fromX; x < toX; ++x, ++in, ++out) {
            const int a = in->a;
            if (a == 255) {
                *out = *in;
            } else if (a != 0) {
                const int under = 255 - a;
                *out = {std::uint8_t((in->r * a + out->r * under + 127) / 255),
                        std::uint8_t((in->g * a + out->g * under + 127) / 255),
                        std::uint8_t((in->b * a + out->b * under + 127) / 255), 255};
            }
        }
    }
}

}  // namespace host
