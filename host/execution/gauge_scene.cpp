/*
 * Flattens a gauge's element tree into the layers of a scene. sceneOf takes the elements in tree
 * order and passes the kinds it can show to layerOf, which joins the fixed fields of a record with
 * the values its callbacks last returned. No gauge code runs here, so the numbers are those of the
 * latest draw step, or zeros before the first one.
 */
#include "host/execution/gauge_scene.h"

#include "host/reader/gauge_records.h"

namespace host {
namespace {

// Positions and pivots further out than this cannot belong to a gauge (bitmaps
// are at most 16384 pixels a side); refusing them keeps pixel arithmetic small.
constexpr std::int32_t kFarthest = 1 << 16;

// Both limits still count as near: 65536 passes and 65537 is refused.
bool far(std::int32_t coordinate) { return coordinate < -kFarthest || coordinate > kFarthest; }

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
            // The frame has to be settled first, since the bitmap id replaced here depends on it.
            layer.bitmap = iconBitmap(element.bitmapId, layer.frame, version);
            break;
        case kNeedle: {
            // elements() checked only the common header, so the longer needle record needs a check
            // of its own.
            const auto& needle = gauge.checked<NeedleElement>(&element, "needle");
            layer.kind = LayerKind::Needle;
            layer.pivotX = element.pivotX;
            layer.pivotY = element.pivotY;
            layer.value = state.value;
            layer.angle = needleAngle(scaleOf(gauge, needle), element.posX, element.posY, state.value);
            break;
        }
        case kMovingImage: {
            // The two header versions have strip records of different types; copying the ranges
            // out lets the code below serve both.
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

Scene sceneOf(const LoadedGauge& gauge) {
    Scene scene;
    for (const ElementHeader* element : gauge.elements()) {
        // elements() lists the root first, so an empty scene means this is the root. It gives only
        // its bitmap, whatever its kind, and skips the position check in layerOf.
        const bool root = scene.layers.empty();
        const std::uint32_t kind = element->kind;
        if (!root && kind != kStaticImage && kind != kIcon && kind != kNeedle && kind != kMovingImage) continue;
        scene.layers.push_back(root ? Layer{.bitmap = element->bitmapId} : layerOf(gauge, *element));
    }
    return scene;
}

std::uint32_t frameCountOf(const LoadedGauge& gauge, const ElementHeader& icon) {
    return gauge.headerVersion() == kHeaderVersion610 ? gauge.checked<IconElement610>(&icon, "icon").frameCount
                                                      : gauge.checked<IconElement>(&icon, "icon").frameCount;
}

std::span<const NonlinearityPoint> scaleOf(const LoadedGauge& gauge, const NeedleElement& needle) {
    // Without points the table pointer is not looked at, so it may hold anything.
    if (needle.scaleCount == 0) return {};
    // Bounding the count here keeps a wild one out of the pointer arithmetic below.
    if (needle.scaleCount > kMaxScalePoints)
        throw LoadError("needle scale of " + std::to_string(needle.scaleCount) + " points");
    // Checking the last point checks the whole table: it is one array.
    gauge.checked(needle.scale, "needle scale");
    gauge.checked(needle.scale + needle.scaleCount - 1, "needle scale");
    return {needle.scale, needle.scaleCount};
}

}  // namespace host
