// Transponder: four drums show the code of variable 38 digit by digit; four
// knobs send the code key events and turn one click-stop per click.
#include "radios/frame/radio_callbacks.h"
#include "radios/frame/radio_records.h"
#include "radios/frame/radio_routines.h"

namespace {

// Variable 1 is bound on the knobs and never read.
enum Token : std::uint32_t { kUnbound = 0, kKnob = 1, kCode = 38 };
constexpr std::uint32_t kStaticFlags = 0x1, kElementFlags = 0x3;

// Clicks per knob, modulo 12; knob 1 is the leftmost.
constinit std::int32_t knob1 = 0, knob2 = 0, knob3 = 0, knob4 = 0;

extern GaugeHeader610 gauge;

constexpr StripAxis kFixed{kUnbound, ConstantCallback<1.0>, 0.0};

// Strip, posX, posY, x axis (token, callback, max), y axis (token, callback, max).
constinit MovingImageElement610 drum1 =
    radioStrip(gauge, kElementFlags, 1005, 110, 15, kFixed, {kCode, DigitGroupCallback<&DigitGroups::g1>, 7.0});
constinit MovingImageElement610 drum2 =
    radioStrip(gauge, kElementFlags, 1005, 137, 15, kFixed, {kCode, DigitGroupCallback<&DigitGroups::g2>, 7.0});
constinit MovingImageElement610 drum3 =
    radioStrip(gauge, kElementFlags, 1005, 164, 15, kFixed, {kCode, DigitGroupCallback<&DigitGroups::g3>, 7.0});
constinit MovingImageElement610 drum4 =
    radioStrip(gauge, kElementFlags, 1005, 191, 15, kFixed, {kCode, DigitGroupCallback<&DigitGroups::g4>, 7.0});
constinit MovingImageElement610 knob1Strip =
    radioStrip(gauge, kElementFlags, 2010, 84, 59, {kKnob, KnobFrameCallback<knob1>, 11.0}, kFixed);
constinit MovingImageElement610 knob2Strip =
    radioStrip(gauge, kElementFlags, 2010, 126, 59, {kKnob, KnobFrameCallback<knob2>, 11.0}, kFixed);
constinit MovingImageElement610 knob3Strip =
    radioStrip(gauge, kElementFlags, 2010, 168, 59, {kKnob, KnobFrameCallback<knob3>, 11.0}, kFixed);
constinit MovingImageElement610 knob4Strip =
    radioStrip(gauge, kElementFlags, 2010, 209, 59, {kKnob, KnobFrameCallback<knob4>, 11.0}, kFixed);

constinit StaticImageElement610 background =
    radioStatic(gauge, kStaticFlags, 1000, 0, 0,
                childList<drum1, drum2, drum3, drum4, knob1Strip, knob2Strip, knob3Strip, knob4Strip>);

// Each knob's area is one parent with one child that covers it.
constinit MouseRect mouseRects[] = {
    parentRect(),
    parentRect(77, 55, 42, 45),
    childRect(0, 0, 42, 45, kIncrementCursor, KnobIncrementHandler<65651, 0, knob1>),
    endOfParent(),
    parentRect(120, 55, 42, 45),
    childRect(0, 0, 42, 45, kIncrementCursor, KnobIncrementHandler<65652, 1, knob2>),
    endOfParent(),
    parentRect(161, 55, 42, 45),
    childRect(0, 0, 42, 45, kIncrementCursor, KnobIncrementHandler<65653, 1, knob3>),
    endOfParent(),
    parentRect(204, 55, 42, 45),
    childRect(0, 0, 42, 45, kIncrementCursor, KnobIncrementHandler<65654, 1, knob4>),
    endOfParent(),
    endOfParent(),
    endOfList(),
};

constinit GaugeHeader610 gauge{.name = "oskxpnd",
                               .rootSlot = radioRootSlot<background>,
                               .routines = radioRoutines<gauge, mouseRects>()};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge);
}
