// NAV2 receiver: three drums show the frequency of variable 27 (without its
// hundreds digit), three knobs step megahertz, fraction and course by key
// events, and the ident lever shows variable 29 and sends its key event.
#include "radios/frame/radio_callbacks.h"
#include "radios/frame/radio_records.h"
#include "radios/frame/radio_routines.h"

namespace {

// Variable 1 is bound on the knobs and never read.
enum Token : std::uint32_t { kUnbound = 0, kKnob = 1, kFrequency = 27, kIdent = 29 };
constexpr std::uint32_t kStaticFlags = 0x4001, kElementFlags = 0x4003;
constexpr std::uint32_t kCourseFlags = 0x20200000;

// Clicks per knob, modulo 12.
constinit std::int32_t megahertzKnob = 0, fractionKnob = 0, courseKnob = 0;

// The two digits after the decimal point as one number, 0 to 99, so that one
// strip cell holds both.
double GAUGE_CALL FractionCallback(ModuleVar* variable) {
    const DigitGroups groups = splitPacked(packedValue(*variable));
    return 10 * groups.g3 + groups.g4;
}

std::int32_t GAUGE_CALL IdentHandler(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(65843, 1);
    return 1;
}

// At initialize the frequency knobs go back to picture 0; the course knob
// keeps its own.
void zeroFrequencyKnobs() {
    megahertzKnob = 0;
    fractionKnob = 0;
}

extern GaugeHeader610 gauge;

constexpr StripAxis kFixed{kUnbound, ConstantCallback<1.0>, 0.0};

// Strip, posX, posY, x axis (token, callback, max), y axis (token, callback, max).
constinit StaticImageElement610 offLever = radioStatic(gauge, kStaticFlags, 2003, 53, 100);
constinit MovingImageElement610 megahertzDrum1 =
    radioStrip(gauge, kElementFlags, 1005, 116, 14, kFixed, {kFrequency, DigitGroupCallback<&DigitGroups::g1>, 9.0});
constinit MovingImageElement610 megahertzDrum2 =
    radioStrip(gauge, kElementFlags, 1005, 140, 14, {kUnbound, ConstantCallback<25.0>, 0.0},
               {kFrequency, DigitGroupCallback<&DigitGroups::g2>, 9.0});
constinit MovingImageElement610 fractionDrum =
    radioStrip(gauge, kElementFlags, 1010, 181, 14, kFixed, {kFrequency, FractionCallback, 95.0});
constinit MovingImageElement610 megahertzKnobStrip =
    radioStrip(gauge, kElementFlags, 2010, 117, 63, {kKnob, KnobFrameCallback<megahertzKnob>, 11.0}, kFixed);
constinit MovingImageElement610 fractionKnobStrip =
    radioStrip(gauge, kElementFlags, 2010, 192, 63, {kKnob, KnobFrameCallback<fractionKnob>, 11.0}, kFixed);
constinit MovingImageElement610 courseKnobStrip =
    radioStrip(gauge, kElementFlags, 2010, 218, 111, {kKnob, KnobFrameCallback<courseKnob>, 11.0}, kFixed);
// No callback: variable 29 is the picture, 0 lever down (2000), 1 up (2003).
constinit IconElement610 identLever = radioIcon(gauge, kElementFlags, 2000, 137, 100, kIdent, nullptr);

constinit StaticImageElement610 background =
    radioStatic(gauge, kStaticFlags, 1000, 0, 0,
                childList<offLever, megahertzDrum1, megahertzDrum2, fractionDrum, megahertzKnobStrip,
                          fractionKnobStrip, courseKnobStrip, identLever>);

// Each knob's area is one parent whose left half decrements and right half
// increments.
constinit MouseRect mouseRects[] = {
    parentRect(),
    parentRect(103, 60, 70, 30),
    childRect(0, 0, 35, 30, kDecrementCursor, KnobDecrementHandler<65644, 1, megahertzKnob>),
    childRect(35, 0, 35, 30, kIncrementCursor, KnobIncrementHandler<65645, 0, megahertzKnob>),
    endOfParent(),
    parentRect(180, 60, 70, 30),
    childRect(0, 0, 35, 30, kDecrementCursor, KnobDecrementHandler<65646, 1, fractionKnob>),
    childRect(35, 0, 35, 30, kIncrementCursor, KnobIncrementHandler<65647, 1, fractionKnob>),
    endOfParent(),
    parentRect(190, 100, 58, 40),
    childRect(0, 0, 29, 40, kDecrementCursor, KnobDecrementHandler<65664, 1, courseKnob>, kCourseFlags),
    childRect(29, 0, 29, 40, kIncrementCursor, KnobIncrementHandler<65665, 1, courseKnob>, kCourseFlags),
    endOfParent(),
    parentRect(131, 103, 35, 37),
    childRect(0, 0, 35, 37, kLeverCursor, IdentHandler),
    endOfParent(),
    endOfParent(),
    endOfList(),
};

constinit GaugeHeader610 gauge{.name = "osknav2",
                               .rootSlot = radioRootSlot<background>,
                               .routines = radioRoutines<gauge, mouseRects, zeroFrequencyKnobs>()};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge);
}
