/*
 * Turns gauge values into frames, bitmap ids, angles and shifts, and compares finished scenes. The
 * functions keep no state, and the numeric ones settle NaN and out-of-range input before any cast
 * or interpolation.
 */
#include "host/runner/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace host {
namespace {

// NaN matches NaN here; with plain == a layer holding a NaN angle would differ from its own copy.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

bool Layer::samePicture(const Layer& o) const {
    return kind == o.kind && bitmap == o.bitmap && frame == o.frame && window == o.window && x == o.x && y == o.y &&
           pivotX == o.pivotX && pivotY == o.pivotY && same(angle, o.angle) && same(shiftX, o.shiftX) &&
           same(shiftY, o.shiftY);
}

bool Scene::samePicture(const Scene& other) const {
    return std::ranges::equal(layers, other.layers, [](const Layer& a, const Layer& b) { return a.samePicture(b); });
}

int iconFrame(double value, std::uint32_t frameCount) {
    const double last = frameCount > 0 ? double(frameCount) - 1 : 0.0;
    if (!(value >= 0)) return 0;  // negative, or not a number
    // Clamped while still a double, because converting a double beyond int's range is undefined.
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
        // Angles are unwrapped as they accumulate: 170 then -170 degrees is stored as 170 then
        // 190, so interpolation crosses 180 instead of sweeping back through 0.
        const double angle = std::atan2(double(point.py) - posY, double(point.px) - posX);
        // From one point to the next the needle turns the short way round.
        angles.push_back(angles.empty() ? angle
                                        : angles.back() + std::remainder(angle - angles.back(), 2 * std::numbers::pi));
    }
    if (!(value > scale[0].value)) return angles[0];
    for (std::size_t i = 1; i < scale.size(); ++i) {
        // Earlier points did not exceed the value, so with numeric table values the divisor below
        // is positive, even after duplicates.
        if (value < scale[i].value) {
            const double t = (value - scale[i - 1].value) / (scale[i].value - scale[i - 1].value);
            return std::isnan(t) ? angles[i - 1]
                                 : angles[i - 1] + t * (angles[i] - angles[i - 1]);  // NaN: infinite table values
        }
    }
    return angles.back();
}

double stripFraction(double value, double min, double max) {
    if (max == min) return 0;
    // A reversed range works too: min 10, max 0, value 2.5 gives -7.5 / -10 = 0.75.
    const double t = (value - min) / (max - min);
    if (!(t > 0)) return 0;  // below the range, or not a number
    return t >= 1 ? 1 : t;
}

}  // namespace host
