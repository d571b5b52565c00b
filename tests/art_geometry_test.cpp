// The art meets the host's drawing rules: at a whole value a drum window shows
// that value's figure whole and centred and nothing of its neighbours, and
// every needle picture is drawn about the pivot its element names.
#include <cmath>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "host/bitmap.h"
#include "host/render.h"
#include "support.h"

namespace {

using host::Image;
using host::Pixel;

// The commonest colour of a picture: a drum strip's ground.
Pixel groundOf(const Image& picture) {
    std::map<std::uint32_t, int> counts;
    for (const Pixel& p : picture.pixels) ++counts[std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b];
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::uint32_t c = commonest->first;
    return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255};
}

struct Rows {
    int first = -1, last = -1;  // -1: none
};

// The rows from `top` to `bottom` (exclusive) of the picture part (x, y, width)
// that hold anything but the ground.
Rows inkRows(const Image& picture, int x, int y, int width, int top, int bottom, const Pixel& ground) {
    Rows rows;
    for (int r = top; r < bottom; ++r)
        for (int c = 0; c < width; ++c)
            if (picture.at(x + c, y + r) != ground) {
                if (rows.first < 0) rows.first = r;
                rows.last = r;
                break;
            }
    return rows;
}

// A radio shown at the whole value k of its drums: the variables to set, and
// the number of cells of each strip it carries.
struct Radio {
    const char* gauge;
    int values;  // k runs from 0 to values - 1
    std::function<void(host::Panel&, int k)> show;
    std::map<std::uint32_t, int> cellsOfStrip;
};

std::uint32_t packed(std::initializer_list<int> digits) {
    std::uint32_t value = 0;
    for (int d : digits) value = value << 4 | std::uint32_t(d);
    return value;
}

const Radio kRadios[] = {
    {"oskxpnd", 8, [](host::Panel& p, int k) { p.set(38, packed({k, k, k, k})); }, {{1005, 8}}},
    // Megahertz drums 0 to 9 twice over while the fraction drum runs 00 to 95.
    {"osknav2", 20, [](host::Panel& p, int k) { p.set(27, packed({k % 10, k % 10, 5 * k / 10, 5 * k % 10})); },
     {{1005, 10}, {1010, 20}}},
    // k.k.k tenths, a little over so that truncation keeps the digit; the power lever on.
    {"oskdme", 10,
     [](host::Panel& p, int k) {
         if (k == 0) p.click(64, 117);
         p.set(31, (111 * k + 0.5) / 10);
     },
     {{1005, 10}}},
};

TEST(Drums, AtAWholeValueTheWindowShowsThatFigureWholeAndCentredAndNothingElse) {
    for (const Radio& radio : kRadios) {
        auto panel = test::load(radio.gauge);
        panel->start();
        const host::Renderer renderer(*panel);
        for (int k = 0; k < radio.values; ++k) {
            radio.show(*panel, k);
            panel->frame();
            const Image picture = renderer.render();
            for (const ElementHeader* element : panel->elements()) {
                if (element->kind != kMovingImage || !radio.cellsOfStrip.contains(element->bitmapId)) continue;
                const auto& drum = panel->checked<MovingImageElement610>(element, "drum");
                const Image& strip = renderer.bitmap(element->bitmapId);
                const Image& window = renderer.bitmap(host::windowBitmap(element->bitmapId, panel->headerVersion()));
                const int cells = radio.cellsOfStrip.at(element->bitmapId);
                const double cell = double(strip.height) / cells;
                const double shown = (panel->state(element).y - drum.yMin) / (drum.yMax - drum.yMin) * (cells - 1);
                const int figure = int(std::lround(shown));
                ASSERT_NEAR(shown, figure, 1e-9) << radio.gauge << " at " << k << ": not a whole value";
                SCOPED_TRACE(std::string(radio.gauge) + " strip " + std::to_string(element->bitmapId) + " at (" +
                             std::to_string(element->posX) + ", " + std::to_string(element->posY) + "), figure " +
                             std::to_string(figure));

                const Pixel ground = groundOf(strip);
                const Rows ink = inkRows(strip, 0, 0, strip.width, int(std::lround(figure * cell)),
                                         int(std::lround((figure + 1) * cell)), ground);
                const Rows seen = inkRows(picture, element->posX, element->posY, window.width, 0, window.height, ground);
                ASSERT_GE(ink.first, 0) << "an empty cell";
                ASSERT_GE(seen.first, 0) << "an empty window";
                // Just the figure's own rows: a sliver of a neighbour would widen them.
                ASSERT_EQ(seen.last - seen.first, ink.last - ink.first);
                for (int r = 0; r <= ink.last - ink.first; ++r)
                    for (int x = 0; x < window.width; ++x)
                        ASSERT_EQ(picture.at(element->posX + x, element->posY + seen.first + r),
                                  strip.at(x, ink.first + r))
                            << "another figure, at window row " << seen.first + r;
                EXPECT_LE(std::abs((seen.first + seen.last) / 2.0 - (window.height - 1) / 2.0), 1.0)
                    << "off the window's middle: rows " << seen.first << " to " << seen.last;
            }
        }
    }
}

}  // namespace
