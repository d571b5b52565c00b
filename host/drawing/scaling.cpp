/*
 * Resizes a picture by mapping each new pixel back onto the source, reading a small grid of points
 * there with bilinear weights and rounding the weighted sums into channels. Growing and shrinking
 * share one loop; only the grid's density differs.
 */
#include "host/drawing/scaling.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

struct Sum {
    double r = 0, g = 0, b = 0, a = 0;
};

// The source at a point in pixel units, pixel centres at half-integers.
void addBilinear(const Image& source, double x, double y, double weight, Sum& sum) {
    // The half-pixel shift makes whole numbers fall on pixel centres. Growing 2 wide to 4, new
    // pixel 1 samples x 0.75, so fx is 0.25: three quarters of pixel 0, one quarter of pixel 1.
    const double fx = std::clamp(x - 0.5, 0.0, double(source.width - 1));
    const double fy = std::clamp(y - 0.5, 0.0, double(source.height - 1));
    const int x0 = int(fx), y0 = int(fy);
    // In the last column or row tx or ty is 0, so the repeated pixel adds nothing.
    const int x1 = std::min(x0 + 1, source.width - 1), y1 = std::min(y0 + 1, source.height - 1);
    const double tx = fx - x0, ty = fy - y0;
    const std::pair<const Pixel*, double> taps[] = {{&source.at(x0, y0), (1 - tx) * (1 - ty)},
                                                    {&source.at(x1, y0), tx * (1 - ty)},
                                                    {&source.at(x0, y1), (1 - tx) * ty},
                                                    {&source.at(x1, y1), tx * ty}};
    for (const auto& [p, w] : taps) {
        sum.r += weight * w * p->r, sum.g += weight * w * p->g, sum.b += weight * w * p->b, sum.a += weight * w * p->a;
    }
}

std::uint8_t channel(double value) { return std::uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

Image scaled(const Image& source, int width, int height) {
    if (width == source.width && height == source.height) return source;
    Image out(width, height);
    // With no pixel to read, addBilinear's clamp would have an upper bound of -1.
    if (source.width == 0 || source.height == 0) return out;
    const double sx = double(source.width) / width, sy = double(source.height) / height;
    // Enough samples per new pixel to cover the source pixels it stands for.
    const int nx = std::clamp(int(std::ceil(sx)), 1, 8), ny = std::clamp(int(std::ceil(sy)), 1, 8);
    // Each sample's tap weights sum to 1, so dividing by the sample count keeps a flat colour
    // unchanged.
    const double weight = 1.0 / (nx * ny);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Sum sum;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    addBilinear(source, (x + (i + 0.5) / nx) * sx, (y + (j + 0.5) / ny) * sy, weight, sum);
            out.at(x, y) = {channel(sum.r), channel(sum.g), channel(sum.b), channel(sum.a)};
        }
    return out;
}

}  // namespace host
