#include "host/drawing/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "host/drawing/bitmap.h"

namespace host {
namespace {

// Window pixels of this colour let the strip behind them show.
constexpr Pixel kWindowOpening{1, 1, 1, 255};

// Positions and pivots further out than this cannot belong to a gauge (bitmaps
// are at most 16384 pixels a side); refusing them keeps the pixel arithmetic
// inside 32 bits.
constexpr std::int32_t kFarthest = 1 << 16;

bool far(std::int32_t coordinate) { return coordinate < -kFarthest || coordinate > kFarthest; }

// The part of the canvas the gauge covers; nothing is drawn outside it.
struct Area {
    int left, top, right, bottom;  // right and bottom exclusive

    bool contains(int x, int y) const { return x >= left && y >= top && x < right && y < bottom; }
};

Area gaugeArea(const Image& canvas, int x, int y, int width, int height) {
    return {std::max(x, 0), std::max(y, 0), std::min(x + width, canvas.width), std::min(y + height, canvas.height)};
}

void drawOver(Image& canvas, const Area& area, int x, int y, const Image& picture) {
    const int fromY = std::max(area.top, y), toY = std::min(area.bottom, y + picture.height);
    const int fromX = std::max(area.left, x), toX = std::min(area.right, x + picture.width);
    for (int cy = fromY; cy < toY; ++cy)
        for (int cx = fromX; cx < toX; ++cx) {
            const Pixel& p = picture.at(cx - x, cy - y);
            if (!isTransparent(p)) canvas.at(cx, cy) = p;
        }
}

}  // namespace

int iconFrame(double value, std::uint32_t frameCount) {
    const double last = frameCount > 0 ? double(frameCount) - 1 : 0.0;
    if (!(value >= 0)) return 0;  // negative, or not a number
    if (value >= last) return int(std::min(last, double(std::numeric_limits<int>::max())));
    return int(value);
}

std::uint32_t iconBitmap(std::uint32_t bitmapId, int frame, std::uint32_t headerVersion) {
    return bitmapId + std::uint32_t(frame) * (headerVersion == kHeaderVersion610 ? 3u : 1u);
}

std::uint32_t windowBitmap(std::uint32_t stripId, std::uint32_t headerVersion) {
    return stripId + (headerVersion == kHeaderVersion610 ? 3u : 1u);
}

double needleAngle(std::span<const NonlinearityPoint> scale, int posX, int posY, double value) {
    if (scale.empty()) return 0;
    std::vector<double> angles;
    for (const NonlinearityPoint& point : scale) {
        const double angle = std::atan2(double(point.py) - posY, double(point.px) - posX);
        // From one point to the next the needle turns the short way round.
        angles.push_back(angles.empty() ? angle
                                        : angles.back() + std::remainder(angle - angles.back(), 2 * std::numbers::pi));
    }
    if (!(value > scale[0].value)) return angles[0];
    for (std::size_t i = 1; i < scale.size(); ++i) {
        if (value < scale[i].value) {
            const double t = (value - scale[i - 1].value) / (scale[i].value - scale[i - 1].value);
            return std::isnan(t) ? angles[i - 1]
                                 : angles[i - 1] + t * (angles[i] - angles[i - 1]);  // NaN: infinite table values
        }
    }
    return angles.back();
}

int stripShift(double value, double min, double max, int stripSize, int windowSize) {
    const int travel = stripSize - windowSize;
    if (travel <= 0 || max == min) return 0;
    const double t = (value - min) / (max - min);
    if (!(t > 0)) return 0;  // below the range, or not a number
    if (t >= 1) return travel;
    return int(std::lround(t * travel));
}

Point needlePoint(const ElementHeader& needle, double angle, double bx, double by) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = bx - needle.pivotX, dy = by - needle.pivotY;
    return {needle.posX + c * dx - s * dy, needle.posY + s * dx + c * dy};
}

std::uint32_t frameCountOf(const LoadedGauge& gauge, const ElementHeader& icon) {
    return gauge.headerVersion() == kHeaderVersion610 ? gauge.checked<IconElement610>(&icon, "icon").frameCount
                                                      : gauge.checked<IconElement>(&icon, "icon").frameCount;
}

std::span<const NonlinearityPoint> scaleOf(const LoadedGauge& gauge, const NeedleElement& needle) {
    if (needle.scaleCount == 0) return {};
    constexpr std::uint32_t kMaxPoints = 1024;
    if (needle.scaleCount > kMaxPoints)
        throw LoadError("needle scale of " + std::to_string(needle.scaleCount) + " points");
    // Checking the last point checks the whole table: it is one array.
    gauge.checked(needle.scale, "needle scale");
    gauge.checked(needle.scale + needle.scaleCount - 1, "needle scale");
    return {needle.scale, needle.scaleCount};
}

Renderer::Renderer(const LoadedGauge& gauge) : gauge_(gauge) { background(); }

const Image& Renderer::bitmap(std::uint32_t id) const {
    auto found = bitmaps_.find(id);
    if (found == bitmaps_.end()) found = bitmaps_.emplace(id, loadBitmap(gauge_.image().file(), id)).first;
    return found->second;
}

const Image& Renderer::background() const { return bitmap(gauge_.root()->bitmapId); }

Image Renderer::render() const {
    Image canvas(width(), height(), kBlack);
    drawInto(canvas, 0, 0);
    return canvas;
}

void Renderer::drawInto(Image& canvas, int x, int y) const {
    const Image& face = background();
    const Area area = gaugeArea(canvas, x, y, face.width, face.height);
    for (int cy = area.top; cy < area.bottom; ++cy)
        std::copy_n(&face.at(area.left - x, cy - y), area.right - area.left, &canvas.at(area.left, cy));
    const std::vector<ElementHeader*> elements = gauge_.elements();
    for (std::size_t i = 1; i < elements.size(); ++i) drawElement(canvas, x, y, *elements[i]);
}

void Renderer::drawElement(Image& canvas, int x, int y, const ElementHeader& element) const {
    if (far(element.posX) || far(element.posY) || far(element.pivotX) || far(element.pivotY))
        throw LoadError(gauge_.name() + ": element with bitmap " +
                        std::to_string(element.bitmapId) + " lies far outside the gauge");
    switch (element.kind) {
        case kStaticImage: {
            const Area area = gaugeArea(canvas, x, y, width(), height());
            drawOver(canvas, area, x + element.posX, y + element.posY, bitmap(element.bitmapId));
            break;
        }
        case kIcon: drawIcon(canvas, x, y, element); break;
        case kNeedle: drawNeedle(canvas, x, y, gauge_.checked<NeedleElement>(&element, "needle")); break;
        case kMovingImage: drawStrip(canvas, x, y, element); break;
        default: break;  // no other kind has a picture
    }
}

void Renderer::drawIcon(Image& canvas, int x, int y, const ElementHeader& element) const {
    const std::uint32_t version = gauge_.headerVersion();
    const int frame = iconFrame(gauge_.state(&element).value, frameCountOf(gauge_, element));
    const Area area = gaugeArea(canvas, x, y, width(), height());
    drawOver(canvas, area, x + element.posX, y + element.posY, bitmap(iconBitmap(element.bitmapId, frame, version)));
}

void Renderer::drawNeedle(Image& canvas, int x, int y, const NeedleElement& needle) const {
    const ElementHeader& element = needle.header;
    const Image& picture = bitmap(element.bitmapId);
    const double angle = needleAngle(scaleOf(gauge_, needle), element.posX, element.posY, gauge_.state(&element).value);
    const double c = std::cos(angle), s = std::sin(angle);

    // The turned bitmap's corners bound the pixels to visit.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const double bx : {-1.0, double(picture.width)})
        for (const double by : {-1.0, double(picture.height)}) {
            const Point p = needlePoint(element, angle, bx, by);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    const Area gauge = gaugeArea(canvas, x, y, width(), height());
    auto clampTo = [](double v, int low, int high) { return int(std::clamp(v, double(low), double(high))); };
    const int fromX = clampTo(x + std::floor(minX), gauge.left, gauge.right);
    const int toX = clampTo(x + std::ceil(maxX) + 1, gauge.left, gauge.right);
    const int fromY = clampTo(y + std::floor(minY), gauge.top, gauge.bottom);
    const int toY = clampTo(y + std::ceil(maxY) + 1, gauge.top, gauge.bottom);

    // Source positions in 1/4096 of a pixel: whole-number steps keep the inner
    // loop cheap, and the drift along a row stays far below a pixel.
    constexpr double kOne = 4096;
    const std::int32_t stepX = std::int32_t(std::lround(c * kOne)), stepY = std::int32_t(std::lround(-s * kOne));
    const std::int32_t width = picture.width, height = picture.height;
    for (int cy = fromY; cy < toY; ++cy) {
        // Back from the gauge pixel into the needle bitmap, then along the row.
        const double dx = fromX - x - element.posX, dy = cy - y - element.posY;
        std::int32_t sx = std::int32_t(std::lround((c * dx + s * dy + element.pivotX) * kOne));
        std::int32_t sy = std::int32_t(std::lround((-s * dx + c * dy + element.pivotY) * kOne));
        for (int cx = fromX; cx < toX; ++cx, sx += stepX, sy += stepY) {
            const std::int32_t x0 = sx >> 12, y0 = sy >> 12;  // floor
            if (x0 < -1 || y0 < -1 || x0 >= width || y0 >= height) continue;
            // Bilinear filtering with 8-bit weights; transparent neighbours weigh as nothing.
            const std::int32_t fx = sx >> 4 & 0xff, fy = sy >> 4 & 0xff;
            const std::int32_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
            std::int32_t r = 0, g = 0, b = 0, cover = 0;
            for (int n = 0; n < 4; ++n) {
                const int px = x0 + (n & 1), py = y0 + (n >> 1);
                if (!picture.contains(px, py)) continue;
                const Pixel& p = picture.at(px, py);
                if (isTransparent(p)) continue;
                r += weights[n] * p.r, g += weights[n] * p.g, b += weights[n] * p.b, cover += weights[n];
            }
            if (cover == 0) continue;
            Pixel& out = canvas.at(cx, cy);
            const std::int32_t under = 65536 - cover;  // weights add up to 65536
            out = {std::uint8_t((r + under * out.r + 32768) >> 16), std::uint8_t((g + under * out.g + 32768) >> 16),
                   std::uint8_t((b + under * out.b + 32768) >> 16), 255};
        }
    }
}

void Renderer::drawStrip(Image& canvas, int x, int y, const ElementHeader& element) const {
    const std::uint32_t version = gauge_.headerVersion();
    double xMin, xMax, yMin, yMax;
    if (version == kHeaderVersion610) {
        const auto& strip = gauge_.checked<MovingImageElement610>(&element, "moving image");
        xMin = strip.xMin, xMax = strip.xMax, yMin = strip.yMin, yMax = strip.yMax;
    } else {
        const auto& strip = gauge_.checked<MovingImageElement>(&element, "moving image");
        xMin = strip.xMin, xMax = strip.xMax, yMin = strip.yMin, yMax = strip.yMax;
    }
    const Image& strip = bitmap(element.bitmapId);
    const Image& window = bitmap(windowBitmap(element.bitmapId, version));
    const ElementState& state = gauge_.state(&element);
    const int shiftX = stripShift(state.x, xMin, xMax, strip.width, window.width);
    const int shiftY = stripShift(state.y, yMin, yMax, strip.height, window.height);

    const Area area = gaugeArea(canvas, x, y, width(), height());
    for (int wy = 0; wy < window.height; ++wy) {
        for (int wx = 0; wx < window.width; ++wx) {
            const int cx = x + element.posX + wx, cy = y + element.posY + wy;
            if (!area.contains(cx, cy)) continue;
            const Pixel& w = window.at(wx, wy);
            if (w == kWindowOpening) {
                const int sx = wx + shiftX, sy = wy + shiftY;
                if (strip.contains(sx, sy) && !isTransparent(strip.at(sx, sy))) canvas.at(cx, cy) = strip.at(sx, sy);
            } else if (!isTransparent(w)) {
                canvas.at(cx, cy) = w;
            }
        }
    }
}

}  // namespace host
