#include "host/runner/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/reader/gauge_records.h"
#include "host/runner/loaded_gauge.h"

namespace host {
namespace {

// Positions and pivots further out than this cannot belong to a gauge (bitmaps
// are at most 16384 pixels a side); refusing them keeps pixel arithmetic small.
constexpr std::int32_t kFarthest = 1 << 16;

bool far(std::int32_t coordinate) { return coordinate < -kFarthest || coordinate > kFarthest; }

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

Layer layerOf(const LoadedGauge& gauge, const ElementHeader& element) {
    if (far(element.posX) || far(element.posY) || far(element.pivotX) || far(element.pivotY))
        throw LoadError(gauge.name() + ": element with bitmap " + std::to_string(element.bitmapId) +
                        " lies far outside the gauge");
    const std::uint32_t version = gauge.headerVersion();
    const ElementState& state = gauge.state(&element);
    Layer layer{.bitmap = element.bitmapId, .x = element.posX, .y = element.posY};
    switch (element.kind) {
        case kIcon:
            layer.kind = LayerKind::Icon;
            layer.value = state.value;
            layer.frame = iconFrame(state.value, frameCountOf(gauge, element));
            layer.bitmap = iconBitmap(element.bitmapId, layer.frame, version);
            break;
        case kNeedle: {
            const auto& needle = gauge.checked<NeedleElement>(&element, "needle");
            layer.kind = LayerKind::Needle;
            layer.pivotX = element.pivotX;
            layer.pivotY = element.pivotY;
            layer.value = state.value;
            layer.angle = needleAngle(scaleOf(gauge, needle), element.posX, element.posY, state.value);
            break;
        }
        case kMovingImage: {
            double xMin, xMax, yMin, yMax;
            if (version == kHeaderVersion610) {
                const auto& strip = gauge.checked<MovingImageElement610>(&element, "moving image");
                xMin = strip.xMin, xMax = strip.xMax, yMin = strip.yMin, yMax = strip.yMax;
            } else {
                const auto& strip = gauge.checked<MovingImageElement>(&element, "moving image");
                xMin = strip.xMin, xMax = strip.xMax, yMin = strip.yMin, yMax = strip.yMax;
            }
            layer.kind = LayerKind::Strip;
            layer.window = windowBitmap(element.bitmapId, version);
            layer.value = state.x;
            layer.valueY = state.y;
            layer.shiftX = stripFraction(state.x, xMin, xMax);
            layer.shiftY = stripFraction(state.y, yMin, yMax);
            break;
        }
        default: break;
    }
    return layer;
}

}  // namespace

bool Layer::samePicture(const Layer& o) const {
    return kind == o.kind && bitmap == o.bitmap && frame == o.frame && window == o.window && x == o.x && y == o.y &&
           pivotX == o.pivotX && pivotY == o.pivotY && same(angle, o.angle) && same(shiftX, o.shiftX) &&
           same(shiftY, o.shiftY);
}

bool Scene::samePicture(const Scene& other) const {
    return std::ranges::equal(layers, other.layers, [](const Layer& a, const Layer& b) { return a.samePicture(b); });
}

Scene sceneOf(const LoadedGauge& gauge) {
    Scene scene;
    for (const ElementHeader* element : gauge.elements()) {
        const bool root = scene.layers.empty();
        const std::uint32_t kind = element->kind;
        if (!root && kind != kStaticImage && kind != kIcon && kind != kNeedle && kind != kMovingImage) continue;
        scene.layers.push_back(root ? Layer{.bitmap = element->bitmapId} : layerOf(gauge, *element));
    }
    return scene;
}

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

double stripFraction(double value, double min, double max) {
    if (max == min) return 0;
    const double t = (value - min) / (max - min);
    if (!(t > 0)) return 0;  // below the range, or not a number
    return t >= 1 ? 1 : t;
}

std::uint32_t frameCountOf(const LoadedGauge& gauge, const ElementHeader& icon) {
    return gauge.headerVersion() == kHeaderVersion610 ? gauge.checked<IconElement610>(&icon, "icon").frameCount
                                                      : gauge.checked<IconElement>(&icon, "icon").frameCount;
}

std::span<const NonlinearityPoint> scaleOf(const LoadedGauge& gauge, const NeedleElement& needle) {
    if (needle.scaleCount == 0) return {};
    if (needle.scaleCount > kMaxScalePoints)
        throw LoadError("needle scale of " + std::to_string(needle.scaleCount) + " points");
    // Checking the last point checks the whole table: it is one array.
    gauge.checked(needle.scale, "needle scale");
    gauge.checked(needle.scale + needle.scaleCount - 1, "needle scale");
    return {needle.scale, needle.scaleCount};
}

}  // namespace host
