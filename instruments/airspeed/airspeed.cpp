// Airspeed indicator: a main needle (token 61, knots) and a red pointer (token
// 63, 1/128 knot) clamped to their dials, and a tape in a window that shows the
// speed within the current hundred. No clickable area, no sound library.
#include <iterator>

#include "instruments/runtime/gauge_callbacks.h"

extern "C" __declspec(dllimport) double __cdecl fmod(double, double);

namespace {

enum Token : std::uint32_t { kAirspeed = 61, kFineAirspeed = 63 };

// Upper limit first, strict comparisons: a value that is not a number passes.
double clamped(double value, double low, double high) {
    if (value > high) value = high;
    if (low > value) value = low;
    return value;
}

double GAUGE_CALL MainNeedleCallback(ElementHeader* element) { return clamped(boundValue(element), 40.0, 400.0); }

// 38500 lies past the last scale point (38400) on purpose.
double GAUGE_CALL RedPointerCallback(ElementHeader* element) {
    return clamped(boundValue(element), 5120.0, 38500.0);
}

// The x variable within its hundred, with the dividend's sign.
double GAUGE_CALL TapeCallback(ElementHeader* element) { return fmod(boundValue(element), 100.0); }

double GAUGE_CALL TapeYCallback(ElementHeader* element) {
    return reinterpret_cast<const MovingImageElement*>(element)->yVar.value;
}

extern GaugeModule<ModuleVar[1]> gauge;

constinit NonlinearityPoint mainScale[] = {
    {.px = 162, .py = 44, .value = 40.0},
    {.px = 216, .py = 105, .value = 100.0},
    {.px = 151, .py = 212, .value = 200.0},
    {.px = 38, .py = 148, .value = 300.0},
    {.px = 106, .py = 41, .value = 400.0},
};

constinit NonlinearityPoint redScale[] = {
    {.px = 163, .py = 40, .value = 5120.0},
    {.px = 219, .py = 105, .value = 12800.0},
    {.px = 149, .py = 207, .value = 25600.0},
    {.px = 38, .py = 148, .value = 38400.0},
};

// The chain, last element first.
extern NeedleElement mainNeedle, redPointer;
extern MovingImageElement tape;
extern StaticImageElement face;

constinit NeedleElement mainNeedle{
    .header = {.kind = kNeedle, .bitmapId = 0x1200, .posX = 131, .posY = 124, .pivotX = 26, .pivotY = 8,
               .gauge = &gauge.header, .failures = noFailures<mainNeedle>, .imageFlags = 0x83},
    .variable = {.token = kAirspeed},
    .scale = mainScale,
    .scaleCount = std::size(mainScale),
    .updateCallback = MainNeedleCallback};

constinit NeedleElement redPointer{
    .header = {.kind = kNeedle, .bitmapId = 0x1100, .posX = 131, .posY = 124, .pivotX = 4, .pivotY = 8,
               .gauge = &gauge.header, .children = childList<mainNeedle>, .failures = noFailures<redPointer>,
               .imageFlags = 0x83},
    .variable = {.token = kFineAirspeed},
    .scale = redScale,
    .scaleCount = std::size(redScale),
    .updateCallback = RedPointerCallback};

constinit MovingImageElement tape{
    .header = {.kind = kMovingImage, .bitmapId = 0x1400, .posX = 91, .posY = 79, .gauge = &gauge.header,
               .children = childList<redPointer>, .failures = noFailures<tape>, .imageFlags = 0x83},
    .xVar = {.token = kAirspeed},
    .xMin = 0.0,
    .xMax = 100.0,
    .yVar = {.token = 0},
    .yMin = 0.0,
    .yMax = 0.0,
    .xCallback = TapeCallback,
    .yCallback = TapeYCallback};

constinit StaticImageElement face{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                             .children = childList<tape>, .failures = noFailures<face>,
                                             .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

// The free-standing token-63 record is refreshed at code 6; nothing reads it.
constinit GaugeModule<ModuleVar[1]> gauge{.header = {.name = "vorn_ASI",
                                                     .rootSlot = &rootSlot<face>,
                                                     .mouseRects = mouseRects,
                                                     .gaugeCallback = RefreshCallback<gauge>},
                                          .extra = {{.token = kFineAirspeed}}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
