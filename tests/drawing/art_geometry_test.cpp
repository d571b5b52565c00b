// The art meets the host's drawing rules and the panel it is set in: at a whole
// value a drum window shows that value's figure whole and centred and nothing of
// its neighbours, every needle picture is drawn about the pivot its element
// names (the engine dials' shared picture about all three of theirs, within a
// pixel) and points at its values, and rounded faces stand on the panel's colour.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/drawing/bitmap.h"
#include "host/drawing/render.h"
#include "host/execution/gauge_scene.h"
#include "host/reader/bitmap_format.h"
#include "host/reader/pe_file.h"
#include "support.h"
#include "tests/drawing/drawn_gauge.h"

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
    std::function<void(host::LoadedGauge&, int k)> show;
    std::map<std::uint32_t, int> cellsOfStrip;
};

std::uint32_t packed(std::initializer_list<int> digits) {
    std::uint32_t value = 0;
    for (int d : digits) value = value << 4 | std::uint32_t(d);
    return value;
}

const Radio kRadios[] = {
    {"oskxpnd", 8, [](host::LoadedGauge& p, int k) { p.set(38, packed({k, k, k, k})); }, {{1005, 8}}},
    // Megahertz drums 0 to 9 twice over while the fraction drum runs 00 to 95.
    {"osknav2", 20, [](host::LoadedGauge& p, int k) { p.set(27, packed({k % 10, k % 10, 5 * k / 10, 5 * k % 10})); },
     {{1005, 10}, {1010, 20}}},
    // k.k.k tenths, a little over so that truncation keeps the digit; the power lever on.
    {"oskdme", 10,
     [](host::LoadedGauge& p, int k) {
         if (k == 0) p.click(64, 117);
         p.set(31, (111 * k + 0.5) / 10);
     },
     {{1005, 10}}},
};

TEST(Drums, AtAWholeValueTheWindowShowsThatFigureWholeAndCentredAndNothingElse) {
    for (const Radio& radio : kRadios) {
        auto gauge = test::load(radio.gauge);
        gauge->start();
        const test::DrawnGauge renderer(*gauge);
        for (int k = 0; k < radio.values; ++k) {
            radio.show(*gauge, k);
            gauge->tick();
            const Image picture = renderer.render();
            for (const ElementHeader* element : gauge->elements()) {
                if (element->kind != kMovingImage || !radio.cellsOfStrip.contains(element->bitmapId)) continue;
                const auto& drum = gauge->checked<MovingImageElement610>(element, "drum");
                const Image& strip = renderer.bitmap(element->bitmapId);
                const Image& window = renderer.bitmap(host::windowBitmap(element->bitmapId, gauge->headerVersion()));
                const int cells = radio.cellsOfStrip.at(element->bitmapId);
                const double cell = double(strip.height) / cells;
                const double shown = (gauge->state(element).y - drum.yMin) / (drum.yMax - drum.yMin) * (cells - 1);
                const int figure = int(std::lround(shown));
                ASSERT_NEAR(shown, figure, 1e-9) << radio.gauge << " at " << k << ": not a whole value";
                SCOPED_TRACE(std::string(radio.gauge) + " strip " + std::to_string(element->bitmapId) + " at (" +
                             std::to_string(element->posX) + ", " + std::to_string(element->posY) + "), figure " +
                             std::to_string(figure));

                const Pixel ground = groundOf(strip);
                const Rows ink = inkRows(strip, 0, 0, strip.width, int(std::lround(figure * cell)),
                                         int(std::lround((figure + 1) * cell)), ground);
                const Rows seen =
                    inkRows(picture, element->posX, element->posY, window.width, 0, window.height, ground);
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

// A needle picture's axis, the line it points along: least squares through
// each column's middle row, weighted by the column's drawn (not transparent)
// pixels, in bitmap pixels (pixel (x, y) at the point (x, y)).
struct Axis {
    double atZero = 0, slope = 0;  // row = atZero + slope * column
    int tipColumn = -1;            // the last drawn column
    // Signed distance of bitmap point (x, y) from the axis.
    double off(double x, double y) const { return (atZero + slope * x - y) / std::hypot(1.0, slope); }
};

Axis axisOf(const Image& picture) {
    Axis axis;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int x = 0; x < picture.width; ++x) {
        double count = 0, rows = 0;
        for (int y = 0; y < picture.height; ++y)
            if (!host::isTransparent(picture.at(x, y))) ++count, rows += y;
        if (count == 0) continue;
        const double middle = rows / count;
        n += count, sx += count * x, sy += count * middle, sxx += count * x * x, sxy += count * x * middle;
        axis.tipColumn = x;
    }
    EXPECT_GT(n, 0) << "an empty needle picture";
    if (n == 0) return axis;
    axis.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    axis.atZero = (sy - axis.slope * sx) / n;
    return axis;
}

// The engine RPM, manifold pressure and cowl flap position dials carry one
// needle picture although their elements name
// three pivots, (36, 11), (35, 9) and (36, 10), spread over three rows. One
// straight needle can bring them no nearer its axis than this: on the middle
// row, the outer two lie one pixel beside it. The needle then lies parallel to
// the line from the turning point to its value and at most this far beside it.
constexpr double kSharedPictureTolerance = 1.0;  // pixels
// Every other needle picture is drawn for its own element's pivot.
constexpr double kOwnPictureTolerance = 0.5;
constexpr double kRounding = 1e-9;

const char* const kSharedNeedleGauges[] = {"vorn_RPM_1", "vorn_RPM_2", "vorn_RPM_3", "vorn_RPM_4", "vorn_MP_1",
                                           "vorn_MP_2",  "vorn_MP_3",  "vorn_MP_4",  "vorn_cowl_flap_pos"};

bool sharesTheEngineNeedle(const std::string& gauge) {
    return std::find(std::begin(kSharedNeedleGauges), std::end(kSharedNeedleGauges), gauge) !=
           std::end(kSharedNeedleGauges);
}

const NeedleElement& onlyNeedle(const host::LoadedGauge& gauge) {
    const NeedleElement* found = nullptr;
    for (const ElementHeader* element : gauge.elements())
        if (element->kind == kNeedle) {
            EXPECT_EQ(found, nullptr) << gauge.name() << ": more than one needle";
            found = reinterpret_cast<const NeedleElement*>(element);
        }
    if (found == nullptr) throw std::runtime_error(gauge.name() + ": no needle");
    return *found;
}

// The host turns a needle picture about its element's pivot pixel: the
// picture's axis passes within half a pixel of it, or the needle swings off
// the line to its value; within a pixel for the picture three dials share.
TEST(Needles, EveryPictureIsDrawnAboutItsElementsPivot) {
    int needles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GAUGE_DIR)) {
        if (entry.path().extension() != ".gau") continue;
        const std::string name = entry.path().stem().string();
        host::LoadedGauge gauge(entry.path(), {test::emptyDir()});
        for (const ElementHeader* element : gauge.elements()) {
            if (element->kind != kNeedle) continue;
            ++needles;
            SCOPED_TRACE(testing::Message() << name << " needle 0x" << std::hex << element->bitmapId);
            const Axis axis = axisOf(host::loadBitmap(gauge.image().file(), element->bitmapId));
            const double tolerance = sharesTheEngineNeedle(name) ? kSharedPictureTolerance : kOwnPictureTolerance;
            const double off = axis.off(element->pivotX, element->pivotY);
            EXPECT_LE(std::abs(off), tolerance + kRounding)
                << "axis " << off << " px from pivot (" << element->pivotX << ", " << element->pivotY << ")";
        }
    }
    EXPECT_EQ(needles, 16);  // four engine, four manifold, four fuel, cowl flap, flaps, airspeed two
}

// The three dials share the needle picture: the shipped resources are one
// bitmap, byte for byte, and every pivot the three dials give lies within the
// shared tolerance of its axis.
TEST(Needles, TheEngineDialsShipOneNeedlePictureByteForByte) {
    auto resourceOf = [](const host::LoadedGauge& gauge) {
        const host::Resource* resource =
            gauge.image().file().findResource(host::kBitmapResource, onlyNeedle(gauge).header.bitmapId);
        if (resource == nullptr) throw std::runtime_error(gauge.name() + ": no needle bitmap");
        return std::vector<std::uint8_t>(resource->data.begin(), resource->data.end());
    };
    const auto first = test::load(kSharedNeedleGauges[0]);
    const std::vector<std::uint8_t> picture = resourceOf(*first);
    const Image decoded = host::loadBitmap(first->image().file(), 0x1100);
    EXPECT_EQ(decoded.width, 137);
    EXPECT_EQ(decoded.height, 19);
    for (const char* name : kSharedNeedleGauges) {
        const auto gauge = test::load(name);
        EXPECT_EQ(onlyNeedle(*gauge).header.bitmapId, 0x1100u) << name;
        EXPECT_TRUE(resourceOf(*gauge) == picture)
            << name << ": another needle picture than " << kSharedNeedleGauges[0];
    }

    // The pivots the descriptions give, whatever the records say.
    const Axis axis = axisOf(decoded);
    for (const auto& [x, y] : {std::pair{36, 11}, {35, 9}, {36, 10}})
        EXPECT_LE(std::abs(axis.off(x, y)), kSharedPictureTolerance + kRounding)
            << "pivot (" << x << ", " << y << ") " << axis.off(x, y) << " px from the axis";
}

// On each of the three dials the shared needle at each value of its scale
// table points at that table point: the point lies ahead of the hub on the
// needle's axis as the host turns it, within the shared tolerance, and the
// needle reaches the ring of the plate's marks there (its point lies at
// least 85 % of the way out to the table point).
TEST(Needles, TheSharedNeedlePointsAtEachTablePointOnEachDial) {
    for (const char* name : {"vorn_RPM_1", "vorn_MP_1", "vorn_cowl_flap_pos"}) {
        const auto gauge = test::load(name);
        const NeedleElement& needle = onlyNeedle(*gauge);
        const ElementHeader& h = needle.header;
        const Axis axis = axisOf(host::loadBitmap(gauge->image().file(), h.bitmapId));
        const auto scale = host::scaleOf(*gauge, needle);
        ASSERT_FALSE(scale.empty()) << name;
        for (const NonlinearityPoint& point : scale) {
            SCOPED_TRACE(testing::Message() << name << " at " << point.value << ", point (" << point.px << ", "
                                            << point.py << ")");
            const double angle = host::needleAngle(scale, h.posX, h.posY, point.value);
            // The axis's points under the pivot and at the tip, where the host draws them.
            const host::Point hub = host::needlePoint(h, angle, h.pivotX, axis.atZero + axis.slope * h.pivotX);
            const host::Point tip =
                host::needlePoint(h, angle, axis.tipColumn, axis.atZero + axis.slope * axis.tipColumn);
            const double ux = (tip.x - hub.x) / std::hypot(tip.x - hub.x, tip.y - hub.y);
            const double uy = (tip.y - hub.y) / std::hypot(tip.x - hub.x, tip.y - hub.y);
            const double along = ux * (point.px - hub.x) + uy * (point.py - hub.y);
            const double beside = ux * (point.py - hub.y) - uy * (point.px - hub.x);
            EXPECT_GT(along, 0) << "the needle points away from its value";
            EXPECT_LE(std::abs(beside), kSharedPictureTolerance + kRounding)
                << "the needle passes " << beside << " px beside its value";
            const double reach = std::hypot(tip.x - h.posX, tip.y - h.posY);
            EXPECT_GE(reach, 0.85 * std::hypot(point.px - h.posX, point.py - h.posY)) << "the needle stops short";
        }
    }
}

// Dials, radio heads and the gear panel are set into the panel: the corners
// of their pictures are the panel's own colour, not a square of another grey.
// (The switch placards are rectangles and fill their pictures.)
TEST(Faces, TheCornersAroundEveryRoundedFaceAreThePanelColour) {
    constexpr Pixel kPanel{38, 40, 42, 255};  // the sample gauge's colour
    const char* gauges[] = {"vorn_RPM_1",        "vorn_RPM_2",         "vorn_RPM_3",         "vorn_RPM_4",
                            "vorn_MP_1",         "vorn_MP_2",          "vorn_MP_3",          "vorn_MP_4",
                            "PropOSKLeftFuel",   "PropOSKRightFuel",   "PropOSKLeftFuelVX",  "PropOSKRightFuelVX",
                            "vorn_cowl_flap_pos", "PropOSKflaps",      "vorn_ASI",           "vorn_gear_pos",
                            "oskxpnd",           "osknav2",            "oskdme"};
    for (const char* name : gauges) {
        auto gauge = test::load(name);
        const Image face = host::loadBitmap(gauge->image().file(), gauge->root()->bitmapId);
        for (const auto& [x, y] : {std::pair{0, 0}, {face.width - 1, 0}, {0, face.height - 1},
                                   {face.width - 1, face.height - 1}}) {
            const Pixel& p = face.at(x, y);
            EXPECT_TRUE(p.r == kPanel.r && p.g == kPanel.g && p.b == kPanel.b)
                << name << " at (" << x << ", " << y << "): " << int(p.r) << ", " << int(p.g) << ", " << int(p.b);
        }
    }
}

}  // namespace
