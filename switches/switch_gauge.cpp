// A first-generation switch: a plate with a two-position lever that shows the
// switch's variable, and one click box that sends the switch's key event. The
// build names the member of switch_gauges.h to make.
#include "frame/member.h"
#include "switches/switch_gauges.h"
#include "switches/switch_module.h"

namespace {

constexpr const SwitchGauge& kSwitch = memberNamed<kSwitchGauges>(GAUGE_NAME);
constexpr ClickBox kBox = kSwitch.clickBox;

extern GaugeModule<> gauge;

extern IconElement lever;

constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lever>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

// Frame 0 (0x1100) is the lever down, OFF; frame 1 (0x1101) the lever up, ON.
constinit IconElement lever{.header = {.kind = kIcon, .bitmapId = 0x1100, .posX = kSwitch.leverX,
                                       .posY = kSwitch.leverY, .gauge = &gauge.header,
                                       .failures = noFailures<lever>, .imageFlags = 0x83},
                            .variable = {.token = kSwitch.token},
                            .iconMode = 3,
                            .frameCount = 2,
                            .updateCallback = BoundValueCallback};

constexpr std::int32_t kSwitchCursor = 5;

constinit MouseRect mouseRects[] = {
    parentRect(),
    childRect(kBox.x, kBox.y, kBox.width, kBox.height, kSwitchCursor, SwitchHandler<kSwitch.keyEvent>),
    endOfParent(),
    endOfList(),
};

constinit GaugeModule<> gauge{.header = {.name = kSwitch.name,
                                         .rootSlot = &rootSlot<background>,
                                         .routines = forwardingRoutines<gauge.header>(),
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
