/*
 * Finds where two pictures differ and draws the result for a person to look at. comparePictures
 * counts the differing pixels and grows a box around them; differencePicture takes that box and
 * lays both pictures and a marked third one on a single canvas. Both walk the larger width and
 * height and share differs(), so the count and the marks agree.
 */
#include "host/drawing/picture_difference.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr Pixel kMark{255, 0, 255, 255};
constexpr Pixel kGround{38, 40, 42, 255};
constexpr int kGap = 8;

// at() is reached only where both pictures hold the pixel; a place outside both counts as the
// same.
bool differs(const Image& a, const Image& b, int x, int y) {
    const bool inA = a.contains(x, y), inB = b.contains(x, y);
    return inA != inB || (inA && a.at(x, y) != b.at(x, y));
}

// A quarter of the picture's own colour over grey: what did not change recedes.
Pixel faded(const Pixel& p) {
    // Black becomes 72 and white 135, a narrow band of greys against which the marks stand out.
    auto channel = [](std::uint8_t c) { return std::uint8_t((c + 3 * 96) / 4); };
    return {channel(p.r), channel(p.g), channel(p.b), 255};
}

void copyInto(Image& canvas, const Image& picture, int left) {
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.at(0, y), picture.width, &canvas.at(left, y));
}

}  // namespace

PictureDifference comparePictures(const Image& a, const Image& b) {
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    PictureDifference out;
    // An inside-out box: the first differing pixel sets all four sides. right and bottom are
    // inclusive, so a single pixel at (5, 7) ends as {5, 7, 1, 1}.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        // Most rows of two frames are the same: whole rows are compared first.
        if (a.width == b.width && y < a.height && y < b.height &&
            std::memcmp(&a.at(0, y), &b.at(0, y), std::size_t(a.width) * sizeof(Pixel)) == 0)
            continue;
        for (int x = 0; x < width; ++x) {
            if (!differs(a, b, x, y)) continue;
            ++out.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (out.pixels > 0) out.box = {left, top, right - left + 1, bottom - top + 1};
    return out;
}

Image differencePicture(const Image& a, const Image& b, const PictureDifference& difference) {
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    // For widths 100 and 120 the pictures start at 0, 108 and 236, and the canvas is 356 wide.
    const int lefts[3] = {0, a.width + kGap, a.width + kGap + b.width + kGap};
    Image canvas(lefts[2] + width, height, kGround);
    copyInto(canvas, a, lefts[0]);
    copyInto(canvas, b, lefts[1]);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Where b has no pixel a is looked at instead; where neither has one the ground colour
            // stays.
            const Image& shown = b.contains(x, y) ? b : a;
            if (differs(a, b, x, y))
                canvas.at(lefts[2] + x, y) = kMark;
            else if (shown.contains(x, y))
                canvas.at(lefts[2] + x, y) = faded(shown.at(x, y));
        }
    if (!difference.none())
        for (const int left : lefts) {
            const Box& box = difference.box;
            // One pixel outside the box, so the outline covers none of what differs.
            drawOutline(canvas, left + box.x - 1, box.y - 1, box.width + 2, box.height + 2, kMark);
        }
    return canvas;
}

}  // namespace host
