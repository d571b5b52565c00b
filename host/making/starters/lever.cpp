// The lever starter: a spring-loaded three-position lever with a click area for
// each way, as the cowl flap switch is.
#include "host/making/starters/placeholder_art.h"
#include "host/making/starters/starter.h"

namespace host::making::starters {
namespace {

// The size of the plate and of each lever frame; the click areas below are measured in the same
// pixels.
constexpr int kWidth = 90, kHeight = 130;
// The knob travels 27 pixels each way from the pivot: 65 - 27 = 38 and 65 + 27 = 92.
constexpr int kLeverX = 45, kPivotY = 65, kUpY = 38, kDownY = 92;
// The upper area covers rows 1 to 58 and the lower 71 to 128, both in columns 1 to 88, which
// leaves a pixel free at the plate's edges. Rows 59 to 70, round the pivot, belong to neither, so
// a click on the knob at rest does not pick a side by a pixel.
constexpr int kUpperY = 1, kLowerY = 71, kAreaX = 1, kAreaWidth = 88, kAreaHeight = 58;  // the two click areas

Image plate() {
    Image face(kWidth, kHeight, kPanel);
    // The slot's line runs 4 pixels past the knob's centre at either end, from 34 to 96. With its
    // rounded ends, 8 pixels more, it covers 26 to 104, between the two words.
    drawSlot(face, kLeverX, kUpY - 4, kDownY + 4);
    drawText(face, kLeverX, 14, "open", 2, kMarking);
    drawText(face, kLeverX, 116, "close", 2, kMarking);
    return face;
}

// Draws one frame at the plate's full size, transparent round the lever, so that it lines up with
// the slot without a position in kSource.
Image lever(int knobY) {
    Image frame(kWidth, kHeight, kTransparent);
    drawLever(frame, kLeverX, kPivotY, knobY);
    return frame;
}

// In the middle the lever points out of the panel: its knob alone shows.
std::vector<Bitmap> art() {
    // The order is that of LeverState in kSource, whose value is also the frame number: 0 middle,
    // 1 held up, 2 held down. Reordering one without the other would show the lever moving the
    // wrong way.
    return {{"0x100", plate()}, {"0x1100", lever(kPivotY)}, {"0x1101", lever(kUpY)}, {"0x1102", lever(kDownY)}};
}

// A click when the clock reads 100 sets returnTime to 118 and leverState to 1, so LeverCallback
// gives frame 1 until an update finds the clock at 118 or more, and 0 from then on. A second click
// in the meantime sends its event again and starts the hold afresh; on the other half, it swings
// the lever straight across. The state is kept apart from the variables the key events may change,
// so the lever moves whatever becomes of the event.
constexpr std::string_view kSource = R"(// A spring-loaded lever, as the cowl flap switch (vorn_cowl_flap_switch.gau)
// is: a click on the upper half sends one key event, on the lower half another,
// and holds the lever that way until the host's clock has run on a second;
// then it springs back to the middle. The lever shows the gauge's own state,
// not a variable.
#include <cstdint>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

// The key events the two halves send, the cowl flaps' to start with
// (cowlflaps.open and cowlflaps.close in panelhost).
constexpr std::uint32_t kUpEvent = 66243, kDownEvent = 66244;
constexpr std::int32_t kUpCursor = 1, kDownCursor = 2;

enum LeverState : std::int32_t { kMiddle = 0, kHeldUp = 1, kHeldDown = 2 };  // also the lever's frame
constexpr double kHoldTime = 18.0;  // in clock units: the host's clock counts 18 a second

constinit std::int32_t leverState = kMiddle;
constinit double returnTime = 0;  // the clock value at which the lever springs back

// The clock (token 1) is a free-standing variable, which the host refreshes
// before every update.
extern GaugeModule<ModuleVar[1]> gauge;
double hostClock() { return gauge.extra[0].value; }

template <std::uint32_t keyEvent, LeverState heldState>
std::int32_t GAUGE_CALL pushLever(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(keyEvent, 0);
    returnTime = hostClock() + kHoldTime;
    leverState = heldState;
    return 0;
}

// Reached or passed rather than equal: a host whose updates fall behind skips
// clock values, and the lever would otherwise stay deflected.
double GAUGE_CALL LeverCallback(ElementHeader*) {
    if (leverState != kMiddle && hostClock() >= returnTime) leverState = kMiddle;
    return leverState;
}

// Frame 0 (bitmap 0x1100) is the lever in the middle, 1 (0x1101) held up, 2
// (0x1102) held down. It binds no variable (token 0): its callback says.
constinit IconElement lever{.header = {.kind = kIcon, .bitmapId = 0x1100, .gauge = &gauge.header,
                                       .failures = noFailures<lever>, .imageFlags = 0x83},
                            .frameCount = 3,
                            .updateCallback = LeverCallback};

// The plate (bitmap 0x100) is the background; the gauge is its size.
constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lever>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

// The click areas (x, y, width, height in plate pixels): the upper and lower half.
constinit MouseRect mouseRects[] = {
    parentRect(),
    childRect(@AX@, @UPPER_Y@, @AW@, @AH@, kUpCursor, pushLever<kUpEvent, kHeldUp>),
    childRect(@AX@, @LOWER_Y@, @AW@, @AH@, kDownCursor, pushLever<kDownEvent, kHeldDown>),
    endOfParent(),
    endOfList(),
};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
// RefreshCallback refreshes the free-standing variables before every update.
constinit GaugeModule<ModuleVar[1]> gauge{.header = {.name = GAUGE_NAME,
                                                     .rootSlot = &rootSlot<background>,
                                                     .mouseRects = mouseRects,
                                                     .gaugeCallback = RefreshCallback<gauge>},
                                          .extra = {{.token = 1}}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
)";

std::string source() {
    // The areas come out as childRect(1, 1, 88, 58, ...) and childRect(1, 71, 88, 58, ...). The
    // field names must match those between @ signs in kSource.
    return fillIn(kSource, {{"AX", std::to_string(kAreaX)},
                            {"UPPER_Y", std::to_string(kUpperY)},
                            {"LOWER_Y", std::to_string(kLowerY)},
                            {"AW", std::to_string(kAreaWidth)},
                            {"AH", std::to_string(kAreaHeight)}});
}

// The click at (45, 30) lies in the upper area, rows 1 to 58. Advancing 1.5 seconds is 27 clock
// units, past the hold of 18, so the second picture shows the lever in the middle again. An
// advance of less than a second would still show it held.
constexpr std::string_view kScenario = R"({
  "set": {"cowlflaps": 0},
  "steps": [
    {"click": [45, 30]},
    {"render": "@NAME@-held-up.png"},
    {"advance": 1.5},
    {"render": "@NAME@-back.png"}
  ]
}
)";

}  // namespace

const Starter kLever{"lever", "a spring-loaded three-position lever with a click area each way (the cowl flap switch)",
                     source, art, kScenario};

}  // namespace host::making::starters
