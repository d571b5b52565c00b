// The switch starter: a two-position lever that shows one variable and sends
// one key event when clicked, as the light switches do.
#include "host/making/starters/placeholder_art.h"
#include "host/making/starters/starter.h"

namespace host::making::starters {
namespace {

constexpr int kWidth = 68, kHeight = 125;
// The pivot lies midway between the knob's two positions, 26 pixels from 36 and from 88, so the
// lever is as long up as it is down.
constexpr int kLeverX = 34, kPivotY = 62, kUpY = 36, kDownY = 88;
// Leaves a margin of 2 pixels all round the plate: 2 + 64 + 2 = 68 and 2 + 121 + 2 = 125.
constexpr int kAreaX = 2, kAreaY = 2, kAreaWidth = 64, kAreaHeight = 121;  // the click area: the whole lever

Image plate() {
    Image face(kWidth, kHeight, kPanel);
    // The slot runs from 32 to 92, four pixels past the knob's position at either end; the words
    // below are centred outside that stretch, at 13 and 112.
    drawSlot(face, kLeverX, kUpY - 4, kDownY + 4);
    drawText(face, kLeverX, 13, "on", 2, kMarking);
    drawText(face, kLeverX, 112, "off", 2, kMarking);
    return face;
}

// Draws on a frame as large as the plate, so the pivot falls on the same pixel in both pictures
// and, with the frame laid corner to corner on the plate, on the slot. The rest stays transparent
// and lets the plate show.
Image lever(int knobY) {
    Image frame(kWidth, kHeight, kTransparent);
    drawLever(frame, kLeverX, kPivotY, knobY);
    return frame;
}

// The lever's pictures are numbered on from the bitmapId 0x1100 in the source: frame 0 is down for
// off, frame 1 up for on. Swapped, the lever would show the opposite of its variable.
std::vector<Bitmap> art() { return {{"0x100", plate()}, {"0x1100", lever(kDownY)}, {"0x1101", lever(kUpY)}}; }

// Only the click area is filled in; the lever needs no position, as its frames have the plate's
// size. The frameCount of 2 has to agree with the number of lever pictures in art().
constexpr std::string_view kSource = R"(// A switch: a two-position lever that shows one variable and sends one key
// event when clicked, as the light switches (vorn_taxi_light.gau) do. The host
// answers the key event by flipping the variable, and the lever follows the
// variable: the click itself changes nothing.
#include <cstdint>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

// The variable the lever shows (0 off, 1 on) and the key event a click sends,
// the taxi light's to start with (light.taxi and light.taxi.toggle in panelhost).
constexpr std::uint32_t kPosition = 369;
constexpr std::uint32_t kToggle = 66240;
constexpr std::int32_t kHandCursor = 5;

std::int32_t GAUGE_CALL flipSwitch(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(kToggle, 0);
    return 0;
}

extern GaugeModule<TooltipBlock> gauge;

// Frame 0 (bitmap 0x1100) is the lever down, off; frame 1 (0x1101) up, on.
constinit IconElement lever{.header = {.kind = kIcon, .bitmapId = 0x1100, .gauge = &gauge.header,
                                       .failures = noFailures<lever>, .imageFlags = 0x83},
                            .variable = {.token = kPosition},
                            .frameCount = 2,
                            .updateCallback = BoundValueCallback};

// The plate (bitmap 0x100) is the background; the gauge is its size.
constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lever>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

// The click area (x, y, width, height in plate pixels) covers the lever; the
// tooltip names the gauge.
constinit MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(GAUGE_NAME, gauge.extra),
    childRect(@AX@, @AY@, @AW@, @AH@, kHandCursor, flipSwitch),
    endOfParent(),
    endOfList(),
};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
constinit GaugeModule<TooltipBlock> gauge{.header = {.name = GAUGE_NAME,
                                                     .rootSlot = &rootSlot<background>,
                                                     .mouseRects = mouseRects,
                                                     .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
)";

std::string source() {
    return fillIn(kSource, {{"AX", std::to_string(kAreaX)},
                            {"AY", std::to_string(kAreaY)},
                            {"AW", std::to_string(kAreaWidth)},
                            {"AH", std::to_string(kAreaHeight)}});
}

// The click at (34, 60) is inside the click area, which spans 2 to 66 across and 2 to 123 down.
// The first picture shows the lever down, the second up, after the host has answered the key
// event.
constexpr std::string_view kScenario = R"({
  "set": {"light.taxi": "off"},
  "steps": [
    {"render": "@NAME@-off.png"},
    {"click": [34, 60]},
    {"render": "@NAME@-on.png"}
  ]
}
)";

}  // namespace

// source and art are this file's own functions; radio.cpp has two of the same names, and the
// unnamed namespaces keep them apart.
const Starter kSwitch{"switch", "a two-position lever showing a variable, sending a key event when clicked (the light "
                      "switches)", source, art, kScenario};

}  // namespace host::making::starters
