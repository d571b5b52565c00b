#include "host/drawing/resample.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

struct Tap {
    int index;
    double weight;
};

// The source pixels that make up each new pixel along one axis: `size` source
// pixels starting at face coordinate `origin`, the face scaled by `scale`.
struct Axis {
    int first = 0;                        // the first new pixel
    std::vector<std::vector<Tap>> taps;   // per new pixel
};

Axis axisTaps(int size, double origin, double scale, bool clampEdges) {
    Axis axis;
    const double start = origin * scale, end = (origin + size) * scale;
    axis.first = int(std::floor(start + 1e-9));
    const int last = int(std::ceil(end - 1e-9));
    for (int d = axis.first; d < last; ++d) {
        std::vector<Tap> taps;
        if (scale >= 1) {
            // Bilinear: the new pixel's centre, in source pixels whose centres lie on whole numbers.
            const double u = (d + 0.5) / scale - 0.5 - origin;
            const int i0 = int(std::floor(u));
            const double t = u - i0;
            for (const Tap tap : {Tap{i0, 1 - t}, Tap{i0 + 1, t}}) {
                if (tap.weight <= 0) continue;
                const int index = clampEdges ? std::clamp(tap.index, 0, size - 1) : tap.index;
                if (index >= 0 && index < size) taps.push_back({index, tap.weight});
            }
        } else {
            // An average over the source pixels the new pixel covers, each by how much it covers.
            const double from = d / scale - origin, to = (d + 1) / scale - origin;
            for (int i = std::max(0, int(std::floor(from))); i < std::min(size, int(std::ceil(to))); ++i) {
                const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
                if (overlap > 0) taps.push_back({i, overlap * scale});
            }
        }
        axis.taps.push_back(std::move(taps));
    }
    return axis;
}

std::uint8_t channel(double value) { return std::uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

Patch resample(const Image& source, Transparency transparency, Edges edges, double faceX, double faceY,
               double scaleX, double scaleY) {
    const bool opaque = transparency == Transparency::Opaque;
    const Axis xs = axisTaps(source.width, faceX, scaleX, edges == Edges::Extend);
    const Axis ys = axisTaps(source.height, faceY, scaleY, edges == Edges::Extend);
    Patch patch{xs.first, ys.first, Image(int(xs.taps.size()), int(ys.taps.size()))};
    for (int y = 0; y < patch.image.height; ++y) {
        for (int x = 0; x < patch.image.width; ++x) {
            double r = 0, g = 0, b = 0, cover = 0, total = 0;
            for (const Tap& ty : ys.taps[std::size_t(y)])
                for (const Tap& tx : xs.taps[std::size_t(x)]) {
                    const double w = tx.weight * ty.weight;
                    total += w;
                    const Pixel& p = source.at(tx.index, ty.index);
                    if (!opaque && isTransparent(p)) continue;
                    r += w * p.r, g += w * p.g, b += w * p.b, cover += w;
                }
            if (opaque) cover = total;
            if (cover <= 0) continue;
            patch.image.at(x, y) = {channel(r / cover), channel(g / cover), channel(b / cover),
                                    channel(opaque ? 255 : 255 * std::min(cover, 1.0))};
        }
    }
    return patch;
}

void drawPatch(Image& canvas, const Patch& patch, int offsetX, int offsetY, const Clip& clip) {
    const int x0 = patch.x + offsetX, y0 = patch.y + offsetY;
    const int fromX = std::max({clip.left, x0, 0}), toX = std::min({clip.right, x0 + patch.image.width, canvas.width});
    const int fromY = std::max({clip.top, y0, 0}), toY = std::min({clip.bottom, y0 + patch.image.height, canvas.height});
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
