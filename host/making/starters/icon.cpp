// The icon starter: a lamp that lights with one variable, as the boom warning
// does.
#include "host/making/starters/placeholder_art.h"
#include "host/making/starters/starter.h"

namespace host::making::starters {
namespace {

// The side in pixels of the plate and of both lamp frames alike.
constexpr int kFace = 100;
// The lamp's centre and radius are shared by the plate's ring and by the frames, so the lamp sits
// in its ring when a frame is laid over the plate.
constexpr int kLampX = 50, kLampY = 44, kLampRadius = 24;

constexpr Pixel kLampDark{92, 62, 12, 255}, kLampLit{255, 190, 40, 255}, kGlow{140, 100, 24, 255};

Image plate() {
    Image face = roundFace(kFace, kFace, kFace / 2.0, kFace / 2.0, 48);
    // The ring's disc has radius 29, so 5 pixels of it show round the dark lamp and 3 round the
    // lit one, whose glow reaches 26. It ends at y = 44 + 29 = 73, above the word at 84.
    fillDisc(face, kLampX, kLampY, kLampRadius + 5, kBezel);
    drawText(face, kLampX, 84, "boom", 1, kMarking);
    return face;
}

Image lamp(bool lit) {
    // The frame is as large as the plate and transparent round the lamp, so kSource gives the icon
    // no position of its own.
    Image frame(kFace, kFace, kTransparent);
    // The glow goes down first: the lamp's disc then covers all but its outer 2 pixels.
    if (lit) fillDisc(frame, kLampX, kLampY, kLampRadius + 2, kGlow);
    fillDisc(frame, kLampX, kLampY, kLampRadius, lit ? kLampLit : kLampDark);
    return frame;
}

// The frames' ids must follow one another in the order of the variable's values: 0x1100 + 0 is
// dark, 0x1100 + 1 lit. A further frame needs the next id here and a higher frameCount in kSource.
std::vector<Bitmap> art() { return {{"0x100", plate()}, {"0x1100", lamp(false)}, {"0x1101", lamp(true)}}; }

constexpr std::string_view kSource = R"(// A lamp that lights with one variable, as the boom warning
// (vorn_boom_warning.gau) does: an icon whose frame is the variable's value.
// No clickable area.
#include <cstdint>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

// The variable the lamp shows (0 dark, 1 lit), by token: the refuelling boom to
// start with (boom in panelhost).
constexpr std::uint32_t kShown = 869;

extern GaugeModule<> gauge;

// Frame 0 (bitmap 0x1100) is the lamp dark, frame 1 (0x1101) lit. A value
// between shows the frame below it; more frames take more bitmaps in a row.
constinit IconElement lamp{.header = {.kind = kIcon, .bitmapId = 0x1100, .gauge = &gauge.header,
                                      .failures = noFailures<lamp>, .imageFlags = 0x83},
                           .variable = {.token = kShown},
                           .frameCount = 2,
                           .updateCallback = BoundValueCallback};

// The plate (bitmap 0x100) is the background; the gauge is its size.
constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lamp>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
constinit GaugeModule<> gauge{.header = {.name = GAUGE_NAME,
                                         .rootSlot = &rootSlot<background>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
)";

// Unlike the needle starters' text, this one has no placeholders: the geometry lives wholly in the
// pictures, and so there is nothing to fill in.
std::string source() { return std::string(kSource); }

// The variable is set to off before the first picture, so that the dark frame does not depend on
// what value it starts with.
constexpr std::string_view kScenario = R"({
  "set": {"boom": "off"},
  "steps": [
    {"render": "@NAME@-dark.png"},
    {"set": {"boom": "on"}},
    {"render": "@NAME@-lit.png"}
  ]
}
)";

}  // namespace

const Starter kIcon{"icon", "a lamp that lights with a variable (the boom warning)", source, art, kScenario};

}  // namespace host::making::starters
