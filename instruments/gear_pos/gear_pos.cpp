// Landing gear position: per leg a travel indicator and a down light, plus the
// gear warning light while the left leg travels. Legs read 0 up, 16383 down.
#include "instruments/runtime/gauge_callbacks.h"

namespace {

constexpr double kLegDown = 16383.0;

// Turns leg travel into a frame from 0 to 4, highest threshold first. The tests are not
// else-branches; they work in sequence because an assigned frame is at most 4 and so fails every
// later "greater than" test. For example, 16383 becomes 4 and stays 4, 13000 becomes 3, 8192
// becomes 1. Lowering the last threshold below 4 would turn frame 4 back into 1.
double GAUGE_CALL GearTravelCallback(ElementHeader* element) {
    double x = boundValue(element);
    if (x == kLegDown) x = 4;
    if (x > 12288) x = 3;
    if (x > 8192) x = 2;
    if (x > 4) x = 1;
    if (x == 0) x = 0.0;  // a negative zero comes back positive
    return x;
}

// Exact comparison: at 16382 the light is still off.
double GAUGE_CALL GearDownCallback(ElementHeader* element) { return boundValue(element) == kLegDown ? 1.0 : 0.0; }

// Both ends are excluded, so 0 and 16383 give 0 while 8000 gives 1.
double GAUGE_CALL GearTransitCallback(ElementHeader* element) {
    const double v = boundValue(element);
    return v > 0 && v < kLegDown ? 1.0 : 0.0;
}

enum Token : std::uint32_t { kNoseLeg = 332, kLeftLeg = 333, kRightLeg = 334 };

extern GaugeModule<> gauge;

// The frame count has to cover what the callback returns: 5 for GearTravelCallback, 2 for the
// on/off callbacks.
constexpr IconElement light(std::uint32_t bitmapId, std::int32_t x, std::int32_t y, std::uint32_t token,
                            std::uint32_t frames, ElementCallback callback, ElementHeader** children,
                            FailureRecord* failures) {
    return {.header = {.kind = kIcon, .bitmapId = bitmapId, .posX = x, .posY = y, .gauge = &gauge.header,
                       .children = children, .failures = failures, .imageFlags = 0x83},
            .variable = {.token = token},
            .frameCount = frames,
            .updateCallback = callback};
}

// The chain, last element first.
extern IconElement leftTravel, leftDown, warning, noseTravel, noseDown, rightTravel, rightDown;
// The chain's end, hence the null children; each element below takes the one defined just before
// it as its child.
constinit IconElement rightDown =
    light(0x1800, 244, 204, kRightLeg, 2, GearDownCallback, nullptr, noFailures<rightDown>);
constinit IconElement rightTravel =
    light(0x1900, 233, 138, kRightLeg, 5, GearTravelCallback, childList<rightDown>, noFailures<rightTravel>);
constinit IconElement noseDown =
    light(0x1600, 140, 104, kNoseLeg, 2, GearDownCallback, childList<rightTravel>, noFailures<noseDown>);
constinit IconElement noseTravel =
    light(0x1500, 129, 141, kNoseLeg, 5, GearTravelCallback, childList<noseDown>, noFailures<noseTravel>);
// Bound to the left leg alone, so movement of the nose or right leg does not light it.
constinit IconElement warning =
    light(0x1400, 28, 7, kLeftLeg, 2, GearTransitCallback, childList<noseTravel>, noFailures<warning>);
constinit IconElement leftDown =
    light(0x1300, 38, 204, kLeftLeg, 2, GearDownCallback, childList<warning>, noFailures<leftDown>);
constinit IconElement leftTravel =
    light(0x1200, 26, 141, kLeftLeg, 5, GearTravelCallback, childList<leftDown>, noFailures<leftTravel>);

// Head of the chain: the seven icons hang from it through leftTravel, and the gauge's root slot
// refers to it.
constinit StaticImageElement face{.header = {.kind = kStaticImage, .bitmapId = 0x1100, .gauge = &gauge.header,
                                             .children = childList<leftTravel>, .failures = noFailures<face>,
                                             .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

constinit GaugeModule<> gauge{.header = {.name = "vorn_gear_pos",
                                         .rootSlot = &rootSlot<face>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = SoundBindingCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
