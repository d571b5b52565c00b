// The cowl flap switch: a spring-loaded three-position lever. A click on the
// upper half sends "open", on the lower half "close", and holds the lever
// there until the host's clock (token 1) has risen by 18 since the click.
#include "frame/convert.h"
#include "instruments/runtime/gauge_callbacks.h"

namespace {

enum LeverState : std::int32_t { kCentre = 0, kHeldOpen = 1, kHeldClosed = 2 };  // also the lever's frame

enum KeyEvent : std::uint32_t { kCowlFlapsOpen = 66243, kCowlFlapsClose = 66244 };

constexpr double kHoldTime = 18.0;  // clock units the lever stays deflected

constinit std::int32_t leverState = kCentre;
constinit std::int32_t returnTime = 0;  // the clock value at which the lever springs back

constexpr std::size_t kClock = 2;  // the third free-standing variable, token 1

extern GaugeModule<ModuleVar[3]> gauge;

template <KeyEvent keyEvent, LeverState heldState>
std::int32_t GAUGE_CALL pushLever(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(keyEvent, 0);
    returnTime = truncateToInt32(gauge.extra[kClock].value + kHoldTime);
    leverState = heldState;
    return 0;
}

// Reached or passed rather than equal: a host whose updates fall behind skips
// clock values, and the lever would otherwise stay deflected.
void springBack() {
    if (leverState != kCentre && gauge.extra[kClock].value >= returnTime) leverState = kCentre;
}

void centreLever() {
    leverState = kCentre;
    returnTime = 0;
}

double GAUGE_CALL LeverCallback(ElementHeader*) { return leverState; }

constinit IconElement lever{.header = {.kind = kIcon, .bitmapId = 0x1200, .gauge = &gauge.header,
                                       .failures = noFailures<lever>, .imageFlags = 0x83},
                            .variable = {.token = 0},
                            .iconMode = 3,
                            .frameCount = 3,
                            .updateCallback = LeverCallback};

constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lever>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {
    parentRect(),
    childRect(1, 1, 88, 51, 1, pushLever<kCowlFlapsOpen, kHeldOpen>),
    childRect(0, 69, 88, 59, 2, pushLever<kCowlFlapsClose, kHeldClosed>),
    endOfParent(),
    endOfList(),
};

constinit GaugeModule<ModuleVar[3]> gauge{
    .header = {.name = "vorn_cowl_flap_switch",
               .rootSlot = &rootSlot<background>,
               .mouseRects = mouseRects,
               .gaugeCallback = SoundBindingWorkCallback<gauge, springBack, centreLever>},
    .extra = {{.token = 362}, {.token = 0}, {.token = 1}},  // cowl flap position, none, clock
};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
