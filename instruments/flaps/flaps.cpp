// Flaps position: a needle showing token 907 on a dial from UP (0) to 50; the
// dial's right half sends one flap key event, its left half the other. The
// needle follows the host's variable, not the click. No sound library.
#include <iterator>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

enum KeyEvent : std::uint32_t { kRightHalf = 65758, kLeftHalf = 65759 };
constexpr std::uint32_t kFlapsSetting = 907;
constexpr std::uint32_t kFlapsImageFlags = 0x4083;

// The event is a template argument because the callback's own parameters do not carry it; each
// click area therefore gets its own instantiation.
template <KeyEvent event>
std::int32_t GAUGE_CALL sendFlapsEvent(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(event, 0);
    return 0;
}

extern GaugeModule<> gauge;

// Ordered by rising value, with uneven steps: the first segment spans 20 units and the others 10,
// so a setting of 25 falls between the second and third points.
constinit NonlinearityPoint scale[] = {
    {.px = 258, .py = 144, .value = 0.0},
    {.px = 247, .py = 192, .value = 20.0},
    {.px = 235, .py = 217, .value = 30.0},
    {.px = 211, .py = 236, .value = 40.0},
    {.px = 185, .py = 249, .value = 50.0},
};

// Declared ahead of its definition because the initializer names the needle itself, in
// noFailures<needle>.
extern NeedleElement needle;
constinit NeedleElement needle{
    .header = {.kind = kNeedle, .bitmapId = 0x1300, .posX = 150, .posY = 143, .pivotX = 6, .pivotY = 9,
               .gauge = &gauge.header, .failures = noFailures<needle>, .imageFlags = kFlapsImageFlags},
    .variable = {.token = kFlapsSetting},
    .scale = scale,
    .scaleCount = std::size(scale),
    .updateCallback = BoundValueCallback};

constinit StaticImageElement face{.header = {.kind = kStaticImage, .bitmapId = 0x1200, .gauge = &gauge.header,
                                             .children = childList<needle>, .failures = noFailures<face>,
                                             .imageFlags = kFlapsImageFlags}};

// The two halves do not touch: the left covers x 47 to 141 (47 + 95 = 142) and the right starts at
// 150, so a click in the strip between them sends neither event.
constinit MouseRect mouseRects[] = {
    parentRect(),
    childRect(150, 40, 111, 214, 1, sendFlapsEvent<kRightHalf>),
    childRect(47, 36, 95, 218, 2, sendFlapsEvent<kLeftHalf>),
    endOfParent(),
    endOfList(),
};

constinit GaugeModule<> gauge{.header = {.name = "PropOSKflaps",
                                         .rootSlot = &rootSlot<face>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
