#include "host/drawing/render.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// Window pixels of this colour let the strip behind them show.
constexpr Pixel kWindowOpening{1, 1, 1, 255};

bool sameLayers(const std::vector<Layer>& a, const std::vector<Layer>& b) {
    return std::ranges::equal(a, b, [](const Layer& x, const Layer& y) { return x.samePicture(y); });
}

// The x extent of a convex polygon where it crosses the band of rows low..high.
std::pair<double, double> bandExtent(const Point (&corners)[4], double low, double high) {
    double from = 1e18, to = -1e18;
    for (int i = 0; i < 4; ++i) {
        Point a = corners[i], b = corners[(i + 1) % 4];
        if (a.y > b.y) std::swap(a, b);
        if (b.y < low || a.y > high) continue;
        const auto xAt = [&](double y) { return b.y == a.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
        for (const double y : {std::max(a.y, low), std::min(b.y, high)}) {
            const double x = y == a.y ? a.x : y == b.y ? b.x : xAt(y);
            from = std::min(from, x), to = std::max(to, x);
        }
    }
    return {from, to};
}

}  // namespace

int stripShift(double fraction, int stripSize, int windowSize) {
    const int travel = stripSize - windowSize;
    if (travel <= 0 || !(fraction > 0)) return 0;
    if (fraction >= 1) return travel;
    return int(std::lround(fraction * travel));
}

Point needlePoint(const ElementHeader& needle, double angle, double bx, double by) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = bx - needle.pivotX, dy = by - needle.pivotY;
    return {needle.posX + c * dx - s * dy, needle.posY + s * dx + c * dy};
}

GaugePicture::GaugePicture(std::shared_ptr<const GaugeArt> art, int width, int height)
    : art_(std::move(art)),
      width_(width),
      height_(height),
      scaleX_(double(width) / art_->faceWidth()),
      scaleY_(double(height) / art_->faceHeight()) {
    if (const std::string problem = pictureTooLarge(width, height); !problem.empty()) throw std::length_error(problem);
}

bool GaugePicture::show(const Scene& scene) {
    if (shown_ && shown_->samePicture(scene)) return false;
    if (scene.layers.empty()) {
        picture_ = Image(width_, height_, kBlack);
        shown_ = scene;
        return true;
    }
    std::size_t firstMoving = 1;
    while (firstMoving < scene.layers.size() && scene.layers[firstMoving].kind == LayerKind::Static) ++firstMoving;
    const std::vector<Layer> base(scene.layers.begin(), scene.layers.begin() + std::ptrdiff_t(firstMoving));
    if (base_.pixels.empty() || !sameLayers(base, baseLayers_)) {
        base_ = Image(width_, height_, kBlack);
        drawPatch(base_, art_->placed(base.front().bitmap, Transparency::Opaque, 0, 0, width_, height_), 0, 0,
                  {0, 0, width_, height_});
        for (std::size_t i = 1; i < base.size(); ++i) drawLayer(base_, base[i]);
        baseLayers_ = base;
    }
    picture_ = base_;
    for (std::size_t i = firstMoving; i < scene.layers.size(); ++i) drawLayer(picture_, scene.layers[i]);
    shown_ = scene;
    return true;
}

void GaugePicture::drawLayer(Image& canvas, const Layer& layer) const {
    switch (layer.kind) {
        case LayerKind::Static:
        case LayerKind::Icon:
            drawPatch(canvas, art_->placed(layer.bitmap, Transparency::BlackIsClear, layer.x, layer.y, width_, height_),
                      0, 0, {0, 0, width_, height_});
            break;
        case LayerKind::Needle: drawNeedle(canvas, layer); break;
        case LayerKind::Strip: drawStrip(canvas, layer); break;
    }
}

// Every canvas pixel the turned needle may touch is traced back into the needle
// bitmap and sampled bilinearly; transparent neighbours weigh as nothing. Where
// the gauge is drawn smaller than its face, several samples make each pixel.
void GaugePicture::drawNeedle(Image& canvas, const Layer& needle) const {
    const Image& picture = art_->bitmap(needle.bitmap);
    const double c = std::cos(needle.angle), s = std::sin(needle.angle);
    ElementHeader element{};
    element.posX = needle.x, element.posY = needle.y, element.pivotX = needle.pivotX, element.pivotY = needle.pivotY;

    // The turned bitmap's corners (a pixel out, for the filter), in canvas pixels.
    Point corners[4];
    int n = 0;
    for (const double bx : {-1.0, double(picture.width)})
        for (const double by : {-1.0, double(picture.height)}) {
            const Point face = needlePoint(element, needle.angle, bx, by);
            corners[n == 2 ? 3 : n == 3 ? 2 : n] = {(face.x + 0.5) * scaleX_ - 0.5, (face.y + 0.5) * scaleY_ - 0.5};
            ++n;
        }
    const int samples = std::clamp(int(std::ceil(1 / std::min(scaleX_, scaleY_) - 1e-9)), 1, 3);

    // Source positions in 1/4096 of a pixel: whole-number steps keep the inner
    // loop cheap, and the drift along a row stays far below a pixel.
    constexpr double kOne = 4096;
    const double perX = 1 / scaleX_, perY = 1 / scaleY_;
    const auto fixed = [](double v) { return std::int32_t(std::lround(v * kOne)); };
    const std::int32_t stepXx = fixed(c * perX), stepXy = fixed(-s * perX);  // one canvas pixel right
    const std::int32_t subXx = fixed(c * perX / samples), subXy = fixed(-s * perX / samples);
    const std::int32_t subYx = fixed(s * perY / samples), subYy = fixed(c * perY / samples);
    const std::int32_t total = 65536 * samples * samples;
    const std::int32_t width = picture.width, height = picture.height;

    const double top = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const double bottom = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const int fromY = std::max(0, int(std::floor(top)) - 1), toY = std::min(canvas.height, int(std::ceil(bottom)) + 2);
    for (int cy = fromY; cy < toY; ++cy) {
        const auto [left, right] = bandExtent(corners, cy - 1, cy + 1);
        if (left > right) continue;
        const int fromX = std::max(0, int(std::floor(left)) - 1), toX = std::min(canvas.width, int(std::ceil(right)) + 2);
        if (fromX >= toX) continue;
        // Back from the canvas pixel's first sample into the needle bitmap.
        const double fx = (fromX + 0.5 / samples) * perX - 0.5 - needle.x;
        const double fy = (cy + 0.5 / samples) * perY - 0.5 - needle.y;
        std::int32_t sx = fixed(c * fx + s * fy + needle.pivotX), sy = fixed(-s * fx + c * fy + needle.pivotY);
        for (int cx = fromX; cx < toX; ++cx, sx += stepXx, sy += stepXy) {
            std::int32_t r = 0, g = 0, b = 0, cover = 0;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    const std::int32_t px = sx + i * subXx + j * subYx, py = sy + i * subXy + j * subYy;
                    const std::int32_t x0 = px >> 12, y0 = py >> 12;  // floor
                    if (x0 < -1 || y0 < -1 || x0 >= width || y0 >= height) continue;
                    // Bilinear filtering with 8-bit weights; the four add up to 65536.
                    const std::int32_t wx = px >> 4 & 0xff, wy = py >> 4 & 0xff;
                    const std::int32_t weights[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
                    for (int k = 0; k < 4; ++k) {
                        const int tx = x0 + (k & 1), ty = y0 + (k >> 1);
                        if (!picture.contains(tx, ty)) continue;
                        const Pixel& p = picture.at(tx, ty);
                        if (isTransparent(p)) continue;
                        r += weights[k] * p.r, g += weights[k] * p.g, b += weights[k] * p.b, cover += weights[k];
                    }
                }
            if (cover == 0) continue;
            Pixel& out = canvas.at(cx, cy);
            const std::int32_t under = total - cover;
            out = {std::uint8_t((r + under * out.r + total / 2) / total),
                   std::uint8_t((g + under * out.g + total / 2) / total),
                   std::uint8_t((b + under * out.b + total / 2) / total), 255};
        }
    }
}

// The window with the strip behind it, made at the face's size, then drawn as placed.
void GaugePicture::drawStrip(Image& canvas, const Layer& layer) const {
    const Image& strip = art_->bitmap(layer.bitmap);
    const Image& window = art_->bitmap(layer.window);
    const int shiftX = stripShift(layer.shiftX, strip.width, window.width);
    const int shiftY = stripShift(layer.shiftY, strip.height, window.height);
    Image shown(window.width, window.height, kBlack);
    for (int wy = 0; wy < window.height; ++wy)
        for (int wx = 0; wx < window.width; ++wx) {
            const Pixel& w = window.at(wx, wy);
            if (w == kWindowOpening) {
                const int sx = wx + shiftX, sy = wy + shiftY;
                if (strip.contains(sx, sy)) shown.at(wx, wy) = strip.at(sx, sy);
            } else {
                shown.at(wx, wy) = w;
            }
        }
    drawPatch(canvas, resample(shown, Transparency::BlackIsClear, Edges::Fade, layer.x, layer.y, scaleX_, scaleY_), 0, 0,
              {0, 0, width_, height_});
}

Image drawScene(const GaugeArt& art, const Scene& scene, int width, int height) {
    GaugePicture picture(std::shared_ptr<const GaugeArt>(std::shared_ptr<const GaugeArt>(), &art),
                         width > 0 ? width : art.faceWidth(), height > 0 ? height : art.faceHeight());
    picture.show(scene);
    return picture.picture();
}

}  // namespace host
