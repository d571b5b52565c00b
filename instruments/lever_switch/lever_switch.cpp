// The lever switch design: a background, a lever that shows the member's
// variable, a tooltip, and one or two click areas that send the member's key
// event. The build names the member of lever_switches.h to make.
#include <utility>

#include "frame/member.h"
#include "instruments/lever_switch/lever_switches.h"
#include "instruments/runtime/gauge_callbacks.h"

namespace {

constexpr const LeverSwitch& kSwitch = memberNamed<kLeverSwitches>(GAUGE_NAME);

// The host toggles the function in answer to the key event and the lever
// follows its variable, so either half of the switch sends the same event and
// the click changes nothing itself.
std::int32_t GAUGE_CALL flipSwitch(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(kSwitch.keyEvent, 0);
    return 0;
}

extern GaugeModule<TooltipBlock> gauge;

constinit IconElement lever{.header = {.kind = kIcon, .bitmapId = 0x1100, .gauge = &gauge.header,
                                       .failures = noFailures<lever>, .imageFlags = 0x83},
                            .variable = {.token = kSwitch.token},
                            .iconMode = 3,
                            .frameCount = 2,
                            .updateCallback = BoundValueCallback};

constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lever>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

constexpr MouseRect clickRect(const ClickArea& area) {
    return childRect(area.x, area.y, area.width, area.height, area.cursor, flipSwitch);
}

template <std::size_t areas>
struct MouseList {
    MouseRect rects[areas + 4];
};

template <std::size_t... area>
constexpr MouseList<sizeof...(area)> mouseListOf(std::index_sequence<area...>) {
    return {{parentRect(), tooltipRect(kSwitch.tooltip, gauge.extra), clickRect(kSwitch.areas[area])..., endOfParent(),
             endOfList()}};
}

constinit MouseList mouseRects = mouseListOf(std::make_index_sequence<areaCount(kSwitch)>{});

constinit GaugeModule<TooltipBlock> gauge{.header = {.name = kSwitch.name,
                                                     .rootSlot = &rootSlot<background>,
                                                     .mouseRects = mouseRects.rects,
                                                     .gaugeCallback = SoundBindingCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
