/*
 * Draws a gauge's scene into a placed rectangle of a canvas. GaugePicture::draw first cuts the
 * clip to the gauge and the canvas, then copies the prepared base, then draws the remaining layers
 * in order, each over what is already there. Needles are traced back from canvas pixels into their
 * bitmap, strips are put together behind their window, and other layers are patches the art has
 * already scaled. The drawing code relies on that cut clip for its canvas bounds, so it must be
 * made first.
 */
#include "host/drawing/render.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// Window pixels of this colour let the strip behind them show.
constexpr Pixel kWindowOpening{1, 1, 1, 255};

// The x extent of a convex polygon where it crosses the band of rows low..high.
std::pair<double, double> bandExtent(const Point (&corners)[4], double low, double high) {
    // Starts inside out: when no edge meets the band, from stays above to, which the caller takes
    // as an empty row.
    double from = 1e18, to = -1e18;
    for (int i = 0; i < 4; ++i) {
        Point a = corners[i], b = corners[(i + 1) % 4];
        if (a.y > b.y) std::swap(a, b);
        if (b.y < low || a.y > high) continue;
        const auto xAt = [&](double y) { return b.y == a.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
        // Within the band the extent is reached at a corner or where an edge crosses the band's
        // border, so the two ends of each clipped edge are enough. A level edge gives only a.x;
        // its other corner comes from the edge that shares it.
        for (const double y : {std::max(a.y, low), std::min(b.y, high)}) {
            const double x = y == a.y ? a.x : y == b.y ? b.x : xAt(y);
            from = std::min(from, x), to = std::max(to, x);
        }
    }
    return {from, to};
}

}  // namespace

// A strip of 300 behind a window of 100 has 200 to travel, so 0.25 shifts it by 50. Written as
// !(fraction > 0), the test also turns NaN into 0; fractions past 1 stop at the end of the travel.
int stripShift(double fraction, int stripSize, int windowSize) {
    const int travel = stripSize - windowSize;
    if (travel <= 0 || !(fraction > 0)) return 0;
    if (fraction >= 1) return travel;
    return int(std::lround(fraction * travel));
}

// Rows count downwards, so a positive angle turns clockwise on screen. With the needle at (100,
// 100), pivot (10, 5) and a quarter turn, bitmap point (60, 5) lies 50 right of the pivot and
// lands at (100, 150).
Point needlePoint(const ElementHeader& needle, double angle, double bx, double by) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = bx - needle.pivotX, dy = by - needle.pivotY;
    return {needle.posX + c * dx - s * dy, needle.posY + s * dx + c * dy};
}

// Where a gauge is being drawn: its top-left corner on the canvas, and what of the canvas it may touch.
struct GaugePicture::Target {
    Image& canvas;
    int x, y;
    Clip clip;
};

// art_ is declared before the scales and so is initialised first; they must read the face size
// from it, as the parameter has been moved from by then.
GaugePicture::GaugePicture(std::shared_ptr<const GaugeArt> art, int width, int height)
    : art_(std::move(art)),
      width_(width),
      height_(height),
      scaleX_(double(width) / art_->faceWidth()),
      scaleY_(double(height) / art_->faceHeight()) {
    if (const std::string problem = pictureTooLarge(width, height); !problem.empty()) throw std::length_error(problem);
}

void GaugePicture::draw(Image& canvas, int x, int y, const Scene& scene, const Clip& clip) const {
    const Target target{
        canvas,
        x,
        y,
        {std::max({0, x, clip.left}), std::max({0, y, clip.top}), std::min({canvas.width, x + width_, clip.right}),
         std::min({canvas.height, y + height_, clip.bottom})}};
    if (scene.layers.empty()) return;
    // The first layer is the background whatever its kind. Only the unbroken run of static layers
    // after it may join the base: a later one has to cover the moving layers before it.
    std::size_t firstMoving = 1;
    std::vector<GaugeArt::Overlay> overlays;
    for (; firstMoving < scene.layers.size() && scene.layers[firstMoving].kind == LayerKind::Static; ++firstMoving)
        overlays.push_back(
            {scene.layers[firstMoving].bitmap, scene.layers[firstMoving].x, scene.layers[firstMoving].y});
    const Image& base = art_->base(scene.layers.front().bitmap, overlays, width_, height_);
    // A gauge wholly outside the clip gives left past right; without the second test the row
    // addresses would be worked out from columns that are not there.
    for (int row = target.clip.top; row < target.clip.bottom && target.clip.left < target.clip.right; ++row)
        std::copy_n(&base.at(target.clip.left - x, row - y), target.clip.right - target.clip.left,
                    &canvas.at(target.clip.left, row));
    for (std::size_t i = firstMoving; i < scene.layers.size(); ++i) drawLayer(target, scene.layers[i]);
}

void GaugePicture::drawLayer(const Target& target, const Layer& layer) const {
    switch (layer.kind) {
        case LayerKind::Static:
        case LayerKind::Icon:
            drawPatch(target.canvas,
                      art_->placed(layer.bitmap, Transparency::BlackIsClear, layer.x, layer.y, width_, height_),
                      target.x, target.y, target.clip);
            break;
        case LayerKind::Needle: drawNeedle(target, layer); break;
        case LayerKind::Strip: drawStrip(target, layer); break;
    }
}

// Every canvas pixel the turned needle may touch is traced back into the needle
// bitmap and sampled bilinearly; transparent neighbours weigh as nothing. Where
// the gauge is drawn smaller than its face, several samples make each pixel.
void GaugePicture::drawNeedle(const Target& target, const Layer& needle) const {
    Image& canvas = target.canvas;
    // This picture has a border of one pixel around the bitmap: bitmap pixel (x, y) is at (x + 1,
    // y + 1), and width and height are 2 larger.
    const Image& picture = art_->sampled(needle.bitmap);
    const double c = std::cos(needle.angle), s = std::sin(needle.angle);
    ElementHeader element{};
    element.posX = needle.x, element.posY = needle.y, element.pivotX = needle.pivotX, element.pivotY = needle.pivotY;

    // The turned bitmap's corners (a pixel out, for the filter), in canvas pixels.
    Point corners[4];
    int n = 0;
    for (const double bx : {-1.0, double(picture.width - 2)})
        for (const double by : {-1.0, double(picture.height - 2)}) {
            const Point face = needlePoint(element, needle.angle, bx, by);
            // The loops visit the corners column by column; swapping the last two puts them in
            // order around the outline, as bandExtent needs. The halves are there because pixel
            // centres lie on whole numbers: at scale 0.5, face 10 lands on 4.75.
            corners[n == 2 ? 3 : n == 3 ? 2 : n] = {target.x + (face.x + 0.5) * scaleX_ - 0.5,
                                                    target.y + (face.y + 0.5) * scaleY_ - 0.5};
            ++n;
        }
    // Samples per axis: 1 at full size or larger, 2 at scale 0.5, 3 at 0.4 and below. The small
    // subtraction keeps a quotient a hair above a whole number from costing another sample.
    const int samples = std::clamp(int(std::ceil(1 / std::min(scaleX_, scaleY_) - 1e-9)), 1, 3);

    // Source positions in 1/4096 of a pixel: whole-number steps keep the inner
    // loop cheap, and the drift along a row stays far below a pixel.
    constexpr double kOne = 4096;
    const double perX = 1 / scaleX_, perY = 1 / scaleY_;
    const auto fixed = [](double v) { return std::int32_t(std::lround(v * kOne)); };
    const std::int32_t stepXx = fixed(c * perX), stepXy = fixed(-s * perX);  // one canvas pixel right
    // Steps between samples inside one canvas pixel, right and then down. Turning back is
    // needlePoint's rotation with the sign of s reversed.
    const std::int32_t subXx = fixed(c * perX / samples), subXy = fixed(-s * perX / samples);
    const std::int32_t subYx = fixed(s * perY / samples), subYy = fixed(c * perY / samples);
    // The cover of a pixel whose samples all lie fully on the needle. This counts on the sampled
    // picture's alpha being 0 or 1. With 9 samples, 589824 · 255 still fits 32 bits.
    const std::int32_t total = 65536 * samples * samples;
    const std::int32_t width = picture.width - 2, height = picture.height - 2;

    const double top = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const double bottom = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const int fromY = std::max(target.clip.top, int(std::floor(top)) - 1);
    const int toY = std::min(target.clip.bottom, int(std::ceil(bottom)) + 2);
    for (int cy = fromY; cy < toY; ++cy) {
        // The band reaches a row to either side, so that it holds all the samples of this row,
        // which lie within half a pixel of its centre.
        const auto [left, right] = bandExtent(corners, cy - 1, cy + 1);
        if (left > right) continue;
        const int fromX = std::max(target.clip.left, int(std::floor(left)) - 1);
        const int toX = std::min(target.clip.right, int(std::ceil(right)) + 2);
        if (fromX >= toX) continue;
        // Back from the canvas pixel's first sample into the needle bitmap.
        const double fx = (fromX - target.x + 0.5 / samples) * perX - 0.5 - needle.x;
        const double fy = (cy - target.y + 0.5 / samples) * perY - 0.5 - needle.y;
        // The inverse of needlePoint, worked out afresh for each row so that the rounding of the
        // steps does not build up from row to row.
        std::int32_t sx = fixed(c * fx + s * fy + needle.pivotX), sy = fixed(-s * fx + c * fy + needle.pivotY);
        for (int cx = fromX; cx < toX; ++cx, sx += stepXx, sy += stepXy) {
            std::int32_t r = 0, g = 0, b = 0, cover = 0;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    const std::int32_t px = sx + i * subXx + j * subYx, py = sy + i * subXy + j * subYy;
                    // The shift rounds down for negative positions too: -2048, half a pixel before
                    // the bitmap, gives -1 with a weight of 128, halfway between the border and
                    // the first pixel.
                    const std::int32_t x0 = px >> 12, y0 = py >> 12;  // floor
                    // From -1 to width - 1, both x0 and its right neighbour lie in the bordered
                    // picture; the same holds for rows.
                    if (x0 < -1 || y0 < -1 || x0 >= width || y0 >= height) continue;
                    // Bilinear filtering with 8-bit weights; the four add up to 65536.
                    const std::int32_t wx = px >> 4 & 0xff, wy = py >> 4 & 0xff;
                    const Pixel* above = &picture.at(x0 + 1, y0 + 1);
                    const Pixel* below = above + picture.width;
                    if ((above[0].a | above[1].a | below[0].a | below[1].a) == 0) continue;
                    const std::int32_t weights[4] = {(256 - wx) * (256 - wy) * above[0].a, wx * (256 - wy) * above[1].a,
                                                     (256 - wx) * wy * below[0].a, wx * wy * below[1].a};
                    const Pixel* taps[4] = {&above[0], &above[1], &below[0], &below[1]};
                    for (int k = 0; k < 4; ++k)
                        r += weights[k] * taps[k]->r, g += weights[k] * taps[k]->g, b += weights[k] * taps[k]->b,
                            cover += weights[k];
                }
            if (cover == 0) continue;
            Pixel& out = canvas.at(cx, cy);
            // r, g and b already carry their weights, so the canvas fills only what the needle
            // leaves. With one sample and a quarter covered, 200 over 100 gives 50 + 75 = 125.
            const std::int32_t under = total - cover;
            out = {std::uint8_t((r + under * out.r + total / 2) / total),
                   std::uint8_t((g + under * out.g + total / 2) / total),
                   std::uint8_t((b + under * out.b + total / 2) / total), 255};
        }
    }
}

// The window with the strip behind it: at the face's own size drawn straight onto the
// canvas (every pixel covered or not); placed at another size, made at the face's size
// and then scaled as placed.
void GaugePicture::drawStrip(const Target& target, const Layer& layer) const {
    const Image& strip = art_->bitmap(layer.bitmap);
    const Image& window = art_->bitmap(layer.window);
    const int shiftX = stripShift(layer.shiftX, strip.width, window.width);
    const int shiftY = stripShift(layer.shiftY, strip.height, window.height);
    // The window pixel itself, or the strip pixel behind an opening. Where the strip does not
    // reach, black stands in, which counts as transparent when drawn.
    const auto shown = [&](int wx, int wy) {
        const Pixel& w = window.at(wx, wy);
        if (w != kWindowOpening) return w;
        const int sx = wx + shiftX, sy = wy + shiftY;
        return strip.contains(sx, sy) ? strip.at(sx, sy) : kBlack;
    };
    // Comparing with exactly 1 is sound here: a size equal to the face's divides to exactly 1.
    if (scaleX_ == 1 && scaleY_ == 1) {
        const int left = target.x + layer.x, top = target.y + layer.y;
        const int fromX = std::max(target.clip.left, left), toX = std::min(target.clip.right, left + window.width);
        const int fromY = std::max(target.clip.top, top), toY = std::min(target.clip.bottom, top + window.height);
        for (int y = fromY; y < toY; ++y)
            for (int x = fromX; x < toX; ++x)
                if (const Pixel p = shown(x - left, y - top); !isTransparent(p))
                    target.canvas.at(x, y) = {p.r, p.g, p.b, 255};
        return;
    }
    // Window and strip are joined before scaling, so a pixel on the edge of an opening blends the
    // two.
    Image picture(window.width, window.height, kBlack);
    for (int wy = 0; wy < window.height; ++wy)
        for (int wx = 0; wx < window.width; ++wx) picture.at(wx, wy) = shown(wx, wy);
    drawPatch(target.canvas,
              resample(picture, Transparency::BlackIsClear, Edges::Fade, layer.x, layer.y, scaleX_, scaleY_),
              target.x, target.y, target.clip);
}

Image drawScene(const GaugeArt& art, const Scene& scene, int width, int height) {
    // The shared_ptr owns nothing and only points at the caller's art, so it does not delete it;
    // the picture is gone before this function returns. A width or height of 0 or less takes the
    // face's own, each on its own.
    const GaugePicture picture(std::shared_ptr<const GaugeArt>(std::shared_ptr<const GaugeArt>(), &art),
                               width > 0 ? width : art.faceWidth(), height > 0 ? height : art.faceHeight());
    Image out(picture.width(), picture.height(), kBlack);
    picture.draw(out, 0, 0, scene, {0, 0, out.width, out.height});
    return out;
}

}  // namespace host
