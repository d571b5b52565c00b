// Drawing: needles point at their scale points and hold at the table's ends,
// icons show the bitmap of their frame, strips show their first and last cells
// through the window, and bad values still give a picture.
#include "host/drawing/render.h"
#include "host/execution/gauge_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support.h"
#include "tests/drawing/drawn_gauge.h"

namespace {

using host::Image;
using host::Pixel;
using Renderer = test::DrawnGauge;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Image pictureAt(host::LoadedGauge& gauge, const Renderer& renderer, std::uint32_t token, double value) {
    gauge.set(token, value);
    gauge.tick();
    return renderer.render();
}

std::vector<const NeedleElement*> needlesOf(const host::LoadedGauge& gauge) {
    std::vector<const NeedleElement*> needles;
    for (ElementHeader* element : gauge.elements())
        if (element->kind == kNeedle) needles.push_back(reinterpret_cast<const NeedleElement*>(element));
    return needles;
}

// Every needle of these gauges, at every point of its table: the needle
// bitmap's axis at the point's distance from the turning point lands on the
// point. Version-800 gauges with needles, fuel dials included (their needles
// read no variable, but the geometry is the same).
TEST(Needles, TheTransformPutsEachTablePointOnItsPoint) {
    const char* gauges[] = {"vorn_RPM_1",   "vorn_MP_1", "vorn_cowl_flap_pos",
                            "PropOSKflaps", "vorn_ASI",  "PropOSKLeftFuel"};
    for (const char* name : gauges) {
        auto gauge = test::load(name);
        const auto needles = needlesOf(*gauge);
        ASSERT_FALSE(needles.empty()) << name;
        for (const NeedleElement* needle : needles) {
            const ElementHeader& h = needle->header;
            for (const NonlinearityPoint& point : host::scaleOf(*gauge, *needle)) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(point.value));
                const double radius = std::hypot(point.px - h.posX, point.py - h.posY);
                const double angle = host::needleAngle(host::scaleOf(*gauge, *needle), h.posX, h.posY, point.value);
                const host::Point tip = host::needlePoint(h, angle, h.pivotX + radius, h.pivotY);
                EXPECT_NEAR(tip.x, point.px, 1e-6);
                EXPECT_NEAR(tip.y, point.py, 1e-6);
            }
        }
    }
}

// The centroid of the pixels that the needle at `value` brightens against the
// picture at `elsewhere`, between 45% and 90% of the way from the turning point
// to `point` and within 20 degrees of its direction: a point on the needle as
// drawn.
host::Point drawnNeedle(const Image& at, const Image& elsewhere, const ElementHeader& needle,
                        const NonlinearityPoint& point) {
    auto brightness = [](const Pixel& p) { return p.r + p.g + p.b; };
    const double radius = std::hypot(point.px - needle.posX, point.py - needle.posY);
    const double direction = std::atan2(point.py - needle.posY, point.px - needle.posX);
    double sumX = 0, sumY = 0, weight = 0;
    for (int y = 0; y < at.height; ++y)
        for (int x = 0; x < at.width; ++x) {
            const double r = std::hypot(x - needle.posX, y - needle.posY);
            const double turn =
                std::remainder(std::atan2(y - needle.posY, x - needle.posX) - direction, 2 * std::numbers::pi);
            const int gain = brightness(at.at(x, y)) - brightness(elsewhere.at(x, y));
            if (r < 0.45 * radius || r > 0.9 * radius || std::abs(turn) > 20 * std::numbers::pi / 180 || gain < 150)
                continue;
            sumX += gain * x, sumY += gain * y, weight += gain;
        }
    EXPECT_GT(weight, 0) << "no needle drawn towards the point";
    return {sumX / weight, sumY / weight};
}

// Distance from (px, py) to the line through the turning point and `on`.
double offAxis(const ElementHeader& needle, host::Point on, double px, double py) {
    const double dx = on.x - needle.posX, dy = on.y - needle.posY;
    return std::abs(dx * (py - needle.posY) - dy * (px - needle.posX)) / std::hypot(dx, dy);
}

TEST(Needles, TheDrawnNeedlePointsAtEachTablePoint) {
    struct Dial {
        const char* gauge;
        std::uint32_t token;
    };
    const Dial dials[] = {{"vorn_RPM_1", 700}, {"vorn_MP_1", 391}, {"vorn_cowl_flap_pos", 362}, {"PropOSKflaps", 907}};
    for (const Dial& dial : dials) {
        auto gauge = test::load(dial.gauge);
        gauge->start();
        const Renderer renderer(*gauge);
        const NeedleElement& needle = *needlesOf(*gauge).at(0);
        const auto scale = host::scaleOf(*gauge, needle);
        for (std::size_t i = 0; i < scale.size(); ++i) {
            SCOPED_TRACE(std::string(dial.gauge) + " at " + std::to_string(scale[i].value));
            const NonlinearityPoint& point = scale[i];
            const NonlinearityPoint& far = scale[(i + scale.size() / 2) % scale.size()];
            const Image elsewhere =
                pictureAt(*gauge, renderer, dial.token, far.value == point.value ? -1e9 : far.value);
            const Image at = pictureAt(*gauge, renderer, dial.token, point.value);
            const host::Point on = drawnNeedle(at, elsewhere, needle.header, point);
            EXPECT_LE(offAxis(needle.header, on, point.px, point.py), 2.0);
        }
    }
}

TEST(Needles, ValuesOutsideTheTableHoldAtItsEnds) {
    auto gauge = test::load("vorn_RPM_1");  // table 500 to 2700, value passed through unchanged
    gauge->start();
    const Renderer renderer(*gauge);
    const Image first = pictureAt(*gauge, renderer, 700, 500);
    const Image last = pictureAt(*gauge, renderer, 700, 2700);
    ASSERT_NE(first, last);
    struct Case {
        double value;
        const Image& shows;
    };
    const Case cases[] = {{499.9, first}, {0, first},   {-1e12, first}, {-kInf, first}, {kNaN, first},
                          {2700.1, last}, {4000, last}, {1e300, last},  {kInf, last}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(pictureAt(*gauge, renderer, 700, c.value), c.shows);
    }
}

TEST(Needles, BetweenPointsTheNeedleTurnsTheShortWay) {
    // The airspeed table turns past straight up from 300 (left) to 400 (upper left):
    // at 350 the needle points up and left, not down through the right.
    auto gauge = test::load("vorn_ASI");
    const NeedleElement& main = *needlesOf(*gauge).at(1);
    const ElementHeader& h = main.header;
    const double angle = host::needleAngle(host::scaleOf(*gauge, main), h.posX, h.posY, 350);
    const host::Point tip = host::needlePoint(h, angle, h.pivotX + 80, h.pivotY);
    EXPECT_LT(tip.x, h.posX);
    EXPECT_LT(tip.y, h.posY);
    // Halfway between 100 (right) and 200 (bottom): down and right.
    const double a150 = host::needleAngle(host::scaleOf(*gauge, main), h.posX, h.posY, 150);
    EXPECT_GT(a150, 0);
    EXPECT_LT(a150, std::numbers::pi / 2);
}

TEST(Icons, FrameIsTheValueTruncatedAndClamped) {
    struct Case {
        double value;
        std::uint32_t frameCount;
        int frame;
    };
    const Case cases[] = {{0, 2, 0},    {1, 2, 1},     {1.99, 2, 1}, {2, 2, 1}, {1e9, 2, 1},
                          {-0.5, 2, 0}, {-7, 5, 0},    {3.7, 5, 3},  {4, 5, 4}, {kNaN, 5, 0},
                          {kInf, 5, 4}, {-kInf, 5, 0}, {0.25, 5, 0}, {2, 0, 0}, {2, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(host::iconFrame(c.value, c.frameCount), c.frame) << c.value;
}

// An icon is drawn as the bitmap of its frame and of no other: every
// non-black pixel of the frame's bitmap is on the gauge, and every other frame
// differs somewhere.
TEST(Icons, EachFrameShowsItsOwnBitmap) {
    struct Case {
        const char* gauge;
        std::size_t element;
        std::uint32_t token;  // read unchanged as the frame number for these values
        std::uint32_t firstBitmap, step;
    };
    const Case cases[] = {
        {"vorn_gear_pos", 1, 333, 0x1200, 1},  // five frames, version 800
        {"qelt_bat_mstr", 1, 364, 0x1100, 1},
        {"osknav2", 8, 29, 2000, 3},  // version 610: frames 3 apart
    };
    for (const Case& c : cases) {
        auto gauge = test::load(c.gauge);
        gauge->start();
        const Renderer renderer(*gauge);
        const ElementHeader& icon = *gauge->elements().at(c.element);
        const std::uint32_t frames = host::frameCountOf(*gauge, icon);
        ASSERT_EQ(icon.bitmapId, c.firstBitmap);
        for (std::uint32_t k = 0; k < frames; ++k) {
            SCOPED_TRACE(std::string(c.gauge) + " frame " + std::to_string(k));
            EXPECT_EQ(host::iconBitmap(icon.bitmapId, int(k), gauge->headerVersion()), c.firstBitmap + c.step * k);
            const Image picture = pictureAt(*gauge, renderer, c.token, k);
            for (std::uint32_t j = 0; j < frames; ++j) {
                const Image& bitmap = renderer.bitmap(c.firstBitmap + c.step * j);
                int differing = 0;
                for (int y = 0; y < bitmap.height; ++y)
                    for (int x = 0; x < bitmap.width; ++x)
                        if (!host::isTransparent(bitmap.at(x, y)) &&
                            picture.at(icon.posX + x, icon.posY + y) != bitmap.at(x, y))
                            ++differing;
                if (j == k)
                    EXPECT_EQ(differing, 0);
                else
                    EXPECT_GT(differing, 0) << "frame " << j << " looks the same";
            }
        }
    }
}

TEST(Strips, ShiftFollowsTheRangeAndClamps) {
    struct Case {
        double value, min, max;
        int strip, window, shift;
    };
    const Case cases[] = {
        {0, 0, 7, 264, 37, 0},   {7, 0, 7, 264, 37, 227},    {3.5, 0, 7, 264, 37, 114},  {-1, 0, 7, 264, 37, 0},
        {8, 0, 7, 264, 37, 227}, {kNaN, 0, 7, 264, 37, 0},   {kInf, 0, 7, 264, 37, 227}, {5, 0, 0, 264, 37, 0},
        {5, 0, 11, 28, 28, 0},   {50, 0, 100, 479, 80, 200}, {5, 0, 9, 20, 37, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::stripShift(host::stripFraction(c.value, c.min, c.max), c.strip, c.window), c.shift)
            << c.value << " of " << c.max;
}

struct Axes {
    std::uint32_t xToken, yToken;
    double xMin, xMax, yMin, yMax;
};

template <typename Strip>
Axes axesOf(const Strip& s) {
    return {s.xVar.token, s.yVar.token, s.xMin, s.xMax, s.yMin, s.yMax};
}

Axes axesOf(const host::LoadedGauge& gauge, const ElementHeader* element) {
    if (gauge.headerVersion() == kHeaderVersion610)
        return axesOf(*reinterpret_cast<const MovingImageElement610*>(element));
    return axesOf(*reinterpret_cast<const MovingImageElement*>(element));
}

// Through the window's (1, 1, 1) pixels the gauge shows the strip shifted to
// its first or last cells; other non-black window pixels lie on top.
TEST(Strips, RangeEndsShowTheFirstAndLastCells) {
    struct Case {
        const char* gauge;
        std::uint32_t token;
        double value;
        bool last;                     // else first
        std::uint32_t asideToken = 0;  // moves a needle away from the window
        double asideValue = 0;
    };
    const Case cases[] = {
        {"oskxpnd", 38, 0x0000, false},
        {"oskxpnd", 38, 0x7777, true},  // drums 0 to 7
        {"osknav2", 27, 0x0000, false},
        {"osknav2", 27, 0x9995, true},  // 0 to 9, fraction 0 to 95
        // The tape reads the speed within its hundred, across; the needles and
        // their tails keep clear of the window (main needle left, red pointer down).
        {"vorn_ASI", 61, 300, false, 63, 25600},
        {"vorn_ASI", 61, 299.999, true, 63, 25600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gauge) + " at " + std::to_string(c.value));
        auto gauge = test::load(c.gauge);
        gauge->start();
        const Renderer renderer(*gauge);
        gauge->set(c.asideToken, c.asideValue);
        const Image picture = pictureAt(*gauge, renderer, c.token, c.value);
        int checked = 0;
        for (ElementHeader* element : gauge->elements()) {
            if (element->kind != kMovingImage) continue;
            const Axes axes = axesOf(*gauge, element);
            const bool onX = axes.xToken == c.token && axes.xMax != axes.xMin;
            const bool onY = axes.yToken == c.token && axes.yMax != axes.yMin;
            if (!onX && !onY) continue;
            const Image& cells = renderer.bitmap(element->bitmapId);
            const Image& window = renderer.bitmap(host::windowBitmap(element->bitmapId, gauge->headerVersion()));
            const int shiftX = onX && c.last ? cells.width - window.width : 0;
            const int shiftY = onY && c.last ? cells.height - window.height : 0;
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x) {
                    const Pixel& w = window.at(x, y);
                    const Pixel& shown = picture.at(element->posX + x, element->posY + y);
                    if (w == Pixel{1, 1, 1, 255}) {
                        const Pixel& cell = cells.at(x + shiftX, y + shiftY);
                        if (host::isTransparent(cell)) continue;
                        EXPECT_EQ(shown, cell);
                        ++checked;
                    } else if (!host::isTransparent(w)) {
                        EXPECT_EQ(shown, w);
                    }
                }
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(Pictures, BadValuesStillDrawEveryGauge) {
    const double values[] = {kNaN, kInf, -kInf, -1e300, 1e300};
    for (const auto& entry : std::filesystem::directory_iterator(GAUGE_DIR)) {
        if (entry.path().extension() != ".gau") continue;
        SCOPED_TRACE(entry.path().filename().string());
        host::LoadedGauge gauge(entry.path(), {test::emptyDir()});
        gauge.start();
        const Renderer renderer(gauge);
        for (double v : values) {
            for (std::uint32_t token = 0; token < 1000; ++token) gauge.set(token, v);
            gauge.tick();
            const Image picture = renderer.render();
            EXPECT_EQ(picture.width, renderer.width());
            EXPECT_EQ(picture.height, renderer.height());
        }
    }
}

}  // namespace
