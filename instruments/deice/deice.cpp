// The deice panel: seven toggle switches whose levers follow their host
// variables; a click sends the switch's key event and plays a click sound.
#include "instruments/runtime/gauge_callbacks.h"

extern "C" __declspec(dllimport) int __stdcall PlaySoundA(const char* sound, void* module, unsigned flags);

namespace {

struct Position {
    std::int32_t x, y;
};

struct ClickBox {
    std::int32_t x, y, width, height;
};

struct DeiceSwitch {
    std::uint32_t bitmapId;  // frame 0, lever down; frame 1 is the next bitmap, lever up
    Position lever;
    std::uint32_t token;  // the lever's frame: 0 off, 1 on
    ClickBox clickBox;
    std::uint32_t keyEvent;
};

// Left to right: the order of the element chain and of the mouse list.
constexpr DeiceSwitch kSwitches[] = {
    {.bitmapId = 0x1100, .lever = {14, 38}, .token = 905, .clickBox = {7, 1, 54, 93}, .keyEvent = 66337},  // AIRFOIL
    {.bitmapId = 0x1200, .lever = {64, 38}, .token = 904, .clickBox = {63, 0, 49, 94}, .keyEvent = 66338},  // PROP
    {.bitmapId = 0x1300, .lever = {116, 38}, .token = 13, .clickBox = {113, 0, 53, 94}, .keyEvent = 65858},  // PITOT
    {.bitmapId = 0x1400, .lever = {166, 38}, .token = 883, .clickBox = {167, 0, 50, 94}, .keyEvent = 66484},  // CARB 1
    {.bitmapId = 0x1500, .lever = {217, 38}, .token = 884, .clickBox = {219, 0, 46, 94}, .keyEvent = 66485},  // CARB 2
    {.bitmapId = 0x1600, .lever = {265, 38}, .token = 885, .clickBox = {266, 0, 47, 95}, .keyEvent = 66486},  // CARB 3
    {.bitmapId = 0x1700, .lever = {315, 38}, .token = 886, .clickBox = {315, 0, 55, 94}, .keyEvent = 66487},  // CARB 4
};

constexpr unsigned kSoundFileAsync = 0x20001;  // SND_FILENAME | SND_ASYNC: returns at once

// The sound's result is ignored: a missing file leaves the key event sent.
template <std::size_t k>
std::int32_t GAUGE_CALL flipSwitch(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(kSwitches[k].keyEvent, 0);
    PlaySoundA("sound\\click.wav", nullptr, kSoundFileAsync);
    return 0;
}

extern GaugeModule<> gauge;

constexpr IconElement lever(std::size_t k, ElementHeader** children, FailureRecord* failures) {
    const DeiceSwitch& s = kSwitches[k];
    return {.header = {.kind = kIcon, .bitmapId = s.bitmapId, .posX = s.lever.x, .posY = s.lever.y,
                       .gauge = &gauge.header, .children = children, .failures = failures, .imageFlags = 0x4083},
            .variable = {.token = s.token},
            .iconMode = 3,
            .frameCount = 2,
            .updateCallback = BoundValueCallback};
}

// The chain, last lever first.
extern IconElement airfoil, prop, pitot, carb1, carb2, carb3, carb4;
constinit IconElement carb4 = lever(6, nullptr, noFailures<carb4>);
constinit IconElement carb3 = lever(5, childList<carb4>, noFailures<carb3>);
constinit IconElement carb2 = lever(4, childList<carb3>, noFailures<carb2>);
constinit IconElement carb1 = lever(3, childList<carb2>, noFailures<carb1>);
constinit IconElement pitot = lever(2, childList<carb1>, noFailures<pitot>);
constinit IconElement prop = lever(1, childList<pitot>, noFailures<prop>);
constinit IconElement airfoil = lever(0, childList<prop>, noFailures<airfoil>);

constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<airfoil>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

constexpr std::int32_t kSwitchCursor = 5;

template <std::size_t k>
constexpr MouseRect switchRect() {
    const ClickBox& box = kSwitches[k].clickBox;
    return childRect(box.x, box.y, box.width, box.height, kSwitchCursor, flipSwitch<k>);
}

constinit MouseRect mouseRects[] = {
    parentRect(),
    switchRect<0>(), switchRect<1>(), switchRect<2>(), switchRect<3>(), switchRect<4>(), switchRect<5>(),
    switchRect<6>(),
    endOfParent(),
    endOfList(),
};

constinit GaugeModule<> gauge{.header = {.name = "PropOSKdeice",
                                         .rootSlot = &rootSlot<background>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
