// The radio starter: a version-610 radio as the transponder is, four drums
// showing a code digit by digit and a knob under each that advances its digit.
#include <cmath>
#include <numbers>

#include "host/making/starters/placeholder_art.h"
#include "host/making/starters/starter.h"

namespace host::making::starters {
namespace {

// The fourth column reaches furthest right, three pitches from the first: its knob ends at 30 + 3
// * 48 + 32 = 206 and its click area at 26 + 3 * 48 + 40 = 210, both inside 236.
constexpr int kWidth = 236, kHeight = 104;
constexpr int kPitch = 48;                                 // from one drum, knob or area to the next
// Drum, knob and click area share one centre line in each column: 34 + 24 / 2, 30 + 32 / 2 and 26
// + 40 / 2 all give 46. A size changed without its x puts the column out of line.
constexpr int kDrumX = 34, kDrumY = 12;                    // the first drum's window
// The source text states the range of a drum itself, as the maximum 7.0 of its axis, so a change
// to kDigits has to be made there too.
constexpr int kDrumWidth = 24, kDigitHeight = 32, kDigits = 8;  // a drum shows 0 to 7
// The twelve stops also stand in the source text, as modulo 12 and as the maximum 11.0 of each
// knob's axis; they are not filled in from here.
constexpr int kKnobX = 30, kKnobY = 60, kKnobSize = 32, kClickStops = 12;
// The area reaches 4 pixels past the knob's picture on each side: 26 to 66 around 30 to 62 across,
// 56 to 96 around 60 to 92 down.
constexpr int kAreaX = 26, kAreaY = 56, kAreaSize = 40;    // the first knob's click area

constexpr Pixel kKnob{120, 120, 116, 255};
// Almost black, since pure black would count as transparent in a bitmap that is not the
// background.
constexpr Pixel kWindowOpening{1, 1, 1, 255};  // where a window shows its strip

// Draws only what stands still. Digits and knobs come from the strips, which the source places at
// these same coordinates.
Image panel() {
    Image face(kWidth, kHeight, kPanel);
    for (int i = 0; i < 4; ++i) {
        // Three pixels of bezel show on each side of the window: the first box starts at (31, 9)
        // and measures 30 by 38.
        fillBox(face, kDrumX + i * kPitch - 3, kDrumY - 3, kDrumWidth + 6, kDigitHeight + 6, kBezel);
        // The first disc is centred at (46, 76) with radius 18, four more than the knob's own 14
        // in knobStrip(), so a ring stays visible around the knob.
        fillDisc(face, kKnobX + i * kPitch + kKnobSize / 2, kKnobY + kKnobSize / 2, kKnobSize / 2 + 2, kBezel);
    }
    // 17 is the middle of the 34 pixels left of the first window, and 28 the middle of its height,
    // 12 + 32 / 2. Both are written out and do not follow kDrumX and kDrumY.
    drawText(face, 17, 28, "code", 1, kMarking);
    return face;
}

// Stacks the digits in cells as high as the window, a strip of 24 by 256. Moved up by 32 pixels
// for each step, it brings the digit into the window: digit 3 is centred at 3 * 32 + 16 = 112.
Image drumStrip() {
    Image strip(kDrumWidth, kDigits * kDigitHeight, kFace);
    for (int digit = 0; digit < kDigits; ++digit)
        drawText(strip, kDrumWidth / 2, digit * kDigitHeight + kDigitHeight / 2, std::to_string(digit), 2, kMarking);
    return strip;
}

// One picture per click-stop, side by side, the mark a twelfth of a turn further each.
Image knobStrip() {
    // The corners of each cell outside its disc stay transparent, so the bezel on the panel shows
    // around the knob.
    Image strip(kClickStops * kKnobSize, kKnobSize, kTransparent);
    // 14, which leaves two pixels between the disc and its cell's edge and keeps the smoothed rim
    // out of the neighbouring stop's picture.
    const double r = kKnobSize / 2.0 - 2;
    for (int stop = 0; stop < kClickStops; ++stop) {
        const double x = stop * kKnobSize + kKnobSize / 2.0, y = kKnobSize / 2.0;
        // With y growing downwards, -90 degrees points up and a growing angle turns clockwise:
        // stop 0 has its mark at the top, stop 3 (0 degrees) at the right, stop 6 at the bottom.
        const double angle = (stop * 30 - 90) * std::numbers::pi / 180;
        fillDisc(strip, x, y, r, kKnob);
        // The mark ends 11 pixels from the centre, three short of the rim: for stop 3 it runs from
        // (112, 16) to (123, 16).
        drawStroke(strip, x, y, x + (r - 3) * std::cos(angle), y + (r - 3) * std::sin(angle), 3, kHub);
    }
    return strip;
}

// The ids are the resource numbers the source text speaks of, so one changed here has to be
// changed there. The two plain pictures are the windows, each the size of one cell of its strip.
std::vector<Bitmap> art() {
    return {{"1000", panel()},
            {"1005", drumStrip()},
            {"1008", Image(kDrumWidth, kDigitHeight, kWindowOpening)},
            {"2010", knobStrip()},
            {"2013", Image(kKnobSize, kKnobSize, kWindowOpening)}};
}

// source() fills this in, and fillIn() takes each @ as the start or end of a key, so none may
// stand here for itself. A closing parenthesis directly before a quotation mark would end the raw
// string.
constexpr std::string_view kSource = R"(// A radio in the host's version-610 interface, as the transponder (oskxpnd.gau)
// is: four drums show the code of one packed-decimal variable digit by digit,
// and a click on the knob under a drum sends the key event that advances its
// digit. The radio frame (radios/frame/) builds the records; its routines hand
// the mouse list to the host at install.
#include <cstdint>

#include "radios/frame/radio_callbacks.h"
#include "radios/frame/radio_records.h"
#include "radios/frame/radio_routines.h"

namespace {

// The code is the transponder's (token 38, xpdr in panelhost): one digit, 0 to
// 7, in each 4 bits. Token 1 is bound on the knobs and never read.
enum Token : std::uint32_t { kUnbound = 0, kKnob = 1, kCode = 38 };
// The key events that advance each digit, leftmost first (xpdr.digit1.next ...).
enum KeyEvent : std::uint32_t { kDigit1 = 65651, kDigit2 = 65652, kDigit3 = 65653, kDigit4 = 65654 };
constexpr std::uint32_t kStaticFlags = 0x1, kElementFlags = 0x3;

// Where things lie on the panel, in pixels: the first drum's window, the first
// knob's, the first knob's click area; each next one kPitch to the right.
constexpr std::int32_t kPitch = @PITCH@;
constexpr std::int32_t kDrumX = @DRUM_X@, kDrumY = @DRUM_Y@;
constexpr std::int32_t kKnobX = @KNOB_X@, kKnobY = @KNOB_Y@;
constexpr std::int32_t kAreaX = @AREA_X@, kAreaY = @AREA_Y@, kAreaSize = @AREA_SIZE@;

// Clicks per knob, modulo 12: the knob picture turns a click-stop per click.
constinit std::int32_t knob1 = 0, knob2 = 0, knob3 = 0, knob4 = 0;

extern GaugeHeader610 gauge;

// A drum strip (bitmap 1005, digits 0 to 7 from the top) moves up behind its
// window (1008) by its digit; a knob strip (2010, twelve click-stops side by
// side) moves left behind its window (2013) by its click count.
constexpr StripAxis kFixed{kUnbound, ConstantCallback<1.0>, 0.0};

// Strip, posX, posY, x axis (token, callback, max), y axis (token, callback, max).
constinit MovingImageElement610 drum1 = radioStrip(gauge, kElementFlags, 1005, kDrumX, kDrumY, kFixed,
                                                   {kCode, DigitGroupCallback<&DigitGroups::g1>, 7.0});
constinit MovingImageElement610 drum2 = radioStrip(gauge, kElementFlags, 1005, kDrumX + kPitch, kDrumY, kFixed,
                                                   {kCode, DigitGroupCallback<&DigitGroups::g2>, 7.0});
constinit MovingImageElement610 drum3 = radioStrip(gauge, kElementFlags, 1005, kDrumX + 2 * kPitch, kDrumY, kFixed,
                                                   {kCode, DigitGroupCallback<&DigitGroups::g3>, 7.0});
constinit MovingImageElement610 drum4 = radioStrip(gauge, kElementFlags, 1005, kDrumX + 3 * kPitch, kDrumY, kFixed,
                                                   {kCode, DigitGroupCallback<&DigitGroups::g4>, 7.0});
constinit MovingImageElement610 knob1Strip = radioStrip(gauge, kElementFlags, 2010, kKnobX, kKnobY,
                                                        {kKnob, KnobFrameCallback<knob1>, 11.0}, kFixed);
constinit MovingImageElement610 knob2Strip = radioStrip(gauge, kElementFlags, 2010, kKnobX + kPitch, kKnobY,
                                                        {kKnob, KnobFrameCallback<knob2>, 11.0}, kFixed);
constinit MovingImageElement610 knob3Strip = radioStrip(gauge, kElementFlags, 2010, kKnobX + 2 * kPitch, kKnobY,
                                                        {kKnob, KnobFrameCallback<knob3>, 11.0}, kFixed);
constinit MovingImageElement610 knob4Strip = radioStrip(gauge, kElementFlags, 2010, kKnobX + 3 * kPitch, kKnobY,
                                                        {kKnob, KnobFrameCallback<knob4>, 11.0}, kFixed);

// The panel (bitmap 1000) is the background; the gauge is its size.
constinit StaticImageElement610 background =
    radioStatic(gauge, kStaticFlags, 1000, 0, 0,
                childList<drum1, drum2, drum3, drum4, knob1Strip, knob2Strip, knob3Strip, knob4Strip>);

// Each knob's area is a parent with one child that covers it.
constinit MouseRect mouseRects[] = {
    parentRect(),
    parentRect(kAreaX, kAreaY, kAreaSize, kAreaSize),
    childRect(0, 0, kAreaSize, kAreaSize, kIncrementCursor, KnobIncrementHandler<kDigit1, 0, knob1>),
    endOfParent(),
    parentRect(kAreaX + kPitch, kAreaY, kAreaSize, kAreaSize),
    childRect(0, 0, kAreaSize, kAreaSize, kIncrementCursor, KnobIncrementHandler<kDigit2, 0, knob2>),
    endOfParent(),
    parentRect(kAreaX + 2 * kPitch, kAreaY, kAreaSize, kAreaSize),
    childRect(0, 0, kAreaSize, kAreaSize, kIncrementCursor, KnobIncrementHandler<kDigit3, 0, knob3>),
    endOfParent(),
    parentRect(kAreaX + 3 * kPitch, kAreaY, kAreaSize, kAreaSize),
    childRect(0, 0, kAreaSize, kAreaSize, kIncrementCursor, KnobIncrementHandler<kDigit4, 0, knob4>),
    endOfParent(),
    endOfParent(),
    endOfList(),
};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
constinit GaugeHeader610 gauge{.name = GAUGE_NAME,
                               .rootSlot = radioRootSlot<background>,
                               .routines = radioRoutines<gauge, mouseRects>()};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge);
}
)";

// Hands over the numbers the art is drawn with. A placeholder without a field makes fillIn()
// throw; a field without a placeholder goes unnoticed.
std::string source() {
    return fillIn(kSource, {{"PITCH", std::to_string(kPitch)},
                            {"DRUM_X", std::to_string(kDrumX)},
                            {"DRUM_Y", std::to_string(kDrumY)},
                            {"KNOB_X", std::to_string(kKnobX)},
                            {"KNOB_Y", std::to_string(kKnobY)},
                            {"AREA_X", std::to_string(kAreaX)},
                            {"AREA_Y", std::to_string(kAreaY)},
                            {"AREA_SIZE", std::to_string(kAreaSize)}});
}

// The click lands on the centre of the fourth knob, 30 + 3 * 48 + 16 = 190 across and 60 + 16 = 76
// down, and so takes the last digit from 0 to 1. These numbers are written out: a moved knob needs
// new ones.
constexpr std::string_view kScenario = R"({
  "set": {"xpdr": "1200"},
  "steps": [
    {"render": "@NAME@-1200.png"},
    {"click": [190, 76]},
    {"render": "@NAME@-1201.png"}
  ]
}
)";

}  // namespace

const Starter kRadio{"radio", "four code drums with a knob under each, version 610 (the transponder)", source, art,
                     kScenario};

}  // namespace host::making::starters
