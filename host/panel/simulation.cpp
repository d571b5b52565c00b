#include "host/panel/simulation.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// How the simulator answers a key event.
enum class Answer {
    Toggle,         // the variable flips between 0 and 1
    NextDigit,      // one digit of a packed transponder code advances 0 to 7, wrapping; argument: its bit shift
    StepMegahertz,  // NAV2 whole megahertz 108 to 117, wrapping; argument: the step
    StepFraction,   // NAV2 fraction .00 to .95 in steps of .05, wrapping; argument: the step
    StepCourse,     // course 0 to 359 degrees, wrapping; argument: the step
    StepFlaps,      // the next or previous flap setting, stopping at the ends; argument: the step
    MoveCowlFlaps,  // the cowl flaps move towards open (1) or shut (0) over time; argument: the end
};

struct KeyEventAnswer {
    std::uint32_t keyEvent;
    Answer answer;
    std::uint32_t token;
    int argument = 0;
};

constexpr KeyEventAnswer kAnswers[] = {
    // First-generation switches.
    {.keyEvent = 66241, .answer = Answer::Toggle, .token = 364},  // battery master
    {.keyEvent = 66293, .answer = Answer::Toggle, .token = 773},  // avionics master
    {.keyEvent = 66239, .answer = Answer::Toggle, .token = 368},  // beacon lights
    {.keyEvent = 65751, .answer = Answer::Toggle, .token = 14},   // landing lights
    {.keyEvent = 66379, .answer = Answer::Toggle, .token = 619},  // navigation lights
    // Transponder knobs 1 to 4: the code's digits from the left.
    {.keyEvent = 65651, .answer = Answer::NextDigit, .token = 38, .argument = 12},
    {.keyEvent = 65652, .answer = Answer::NextDigit, .token = 38, .argument = 8},
    {.keyEvent = 65653, .answer = Answer::NextDigit, .token = 38, .argument = 4},
    {.keyEvent = 65654, .answer = Answer::NextDigit, .token = 38, .argument = 0},
    // NAV2 knobs and ident lever.
    {.keyEvent = 65644, .answer = Answer::StepMegahertz, .token = 27, .argument = -1},
    {.keyEvent = 65645, .answer = Answer::StepMegahertz, .token = 27, .argument = +1},
    {.keyEvent = 65646, .answer = Answer::StepFraction, .token = 27, .argument = -1},
    {.keyEvent = 65647, .answer = Answer::StepFraction, .token = 27, .argument = +1},
    {.keyEvent = 65664, .answer = Answer::StepCourse, .token = kNav2CourseToken, .argument = -1},
    {.keyEvent = 65665, .answer = Answer::StepCourse, .token = kNav2CourseToken, .argument = +1},
    {.keyEvent = 65843, .answer = Answer::Toggle, .token = 29},
    // Cowl flap switch: open, close.
    {.keyEvent = 66243, .answer = Answer::MoveCowlFlaps, .token = 362, .argument = 1},
    {.keyEvent = 66244, .answer = Answer::MoveCowlFlaps, .token = 362, .argument = 0},
    // Light switches, refuelling boom.
    {.keyEvent = 66482, .answer = Answer::Toggle, .token = 903},  // landing light deploy
    {.keyEvent = 66240, .answer = Answer::Toggle, .token = 369},  // taxi light
    {.keyEvent = 65750, .answer = Answer::Toggle, .token = 10},   // gauge lights
    {.keyEvent = 66391, .answer = Answer::Toggle, .token = 869},  // refuelling boom
    // Deice panel, left to right.
    {.keyEvent = 66337, .answer = Answer::Toggle, .token = 905},  // airfoil
    {.keyEvent = 66338, .answer = Answer::Toggle, .token = 904},  // prop
    {.keyEvent = 65858, .answer = Answer::Toggle, .token = 13},   // pitot
    {.keyEvent = 66484, .answer = Answer::Toggle, .token = 883},  // carburettor 1
    {.keyEvent = 66485, .answer = Answer::Toggle, .token = 884},  // carburettor 2
    {.keyEvent = 66486, .answer = Answer::Toggle, .token = 885},  // carburettor 3
    {.keyEvent = 66487, .answer = Answer::Toggle, .token = 886},  // carburettor 4
    // Flap dial: right half down one setting, left half up one.
    {.keyEvent = 65758, .answer = Answer::StepFlaps, .token = 907, .argument = +1},
    {.keyEvent = 65759, .answer = Answer::StepFlaps, .token = 907, .argument = -1},
};

constexpr double kFlapSettings[] = {0, 20, 30, 40, 50};
constexpr double kCowlFlapTravelPerSecond = 0.25;

int wrap(int value, int low, int high) {
    const int span = high - low + 1;
    return low + ((value - low) % span + span) % span;
}

// Packed decimal: one decimal digit per 4-bit group.
std::uint32_t packed(double value) {
    return std::isfinite(value) && value >= 0 && value <= 0xffff ? std::uint32_t(value) : 0;
}
int decimal(std::uint32_t groups) { return int((groups >> 4) % 16 * 10 + groups % 16); }
std::uint32_t groups(int number) { return std::uint32_t(number / 10 * 16 + number % 10); }

// The NAV2 frequency without its hundreds digit: megahertz 08 to 17 in the
// high byte, hundredths in the low byte. Out-of-range readings count as 108.00.
struct Frequency {
    int megahertz, hundredths;
};
Frequency frequency(double value) {
    const std::uint32_t v = packed(value);
    const int megahertz = 100 + decimal(v >> 8 & 0xff);
    const int hundredths = decimal(v & 0xff) / 5 * 5;
    return {megahertz >= 108 && megahertz <= 117 ? megahertz : 108, std::min(hundredths, 95)};
}
double packedFrequency(Frequency f) { return double(groups(f.megahertz - 100) << 8 | groups(f.hundredths)); }

double nextFlapSetting(double value, int step) {
    const auto* nearest = std::min_element(std::begin(kFlapSettings), std::end(kFlapSettings), [&](double a, double b) {
        return std::abs(a - value) < std::abs(b - value);
    });
    const int index = std::clamp(int(nearest - std::begin(kFlapSettings)) + step, 0, int(std::size(kFlapSettings)) - 1);
    return kFlapSettings[index];
}

}  // namespace

Simulation::Simulation(LoadedGauge& gauge) : gauge_(gauge) {
    gauge_.onKeyEvent = [this](std::uint32_t keyEvent, std::uint32_t value) { answer(keyEvent, value); };
}

Simulation::~Simulation() { gauge_.onKeyEvent = nullptr; }

void Simulation::change(std::uint32_t token, double value) {
    changes.push_back({token, gauge_.get(token), value});
    gauge_.set(token, value);
}

// The value a gauge sends with its key event does not matter to these answers.
void Simulation::answer(std::uint32_t keyEvent, std::uint32_t) {
    const auto* found = std::find_if(std::begin(kAnswers), std::end(kAnswers),
                                     [&](const KeyEventAnswer& a) { return a.keyEvent == keyEvent; });
    if (found == std::end(kAnswers)) return;
    const KeyEventAnswer& a = *found;
    const double now = gauge_.get(a.token);
    switch (a.answer) {
        case Answer::Toggle: change(a.token, now != 0 ? 0 : 1); break;
        case Answer::NextDigit: {
            const std::uint32_t code = packed(now);
            const std::uint32_t digit = ((code >> a.argument & 0xf) + 1) % 8;
            change(a.token, double((code & ~(0xfu << a.argument)) | digit << a.argument));
            break;
        }
        case Answer::StepMegahertz: {
            Frequency f = frequency(now);
            f.megahertz = wrap(f.megahertz + a.argument, 108, 117);
            change(a.token, packedFrequency(f));
            break;
        }
        case Answer::StepFraction: {
            Frequency f = frequency(now);
            f.hundredths = 5 * wrap(f.hundredths / 5 + a.argument, 0, 19);
            change(a.token, packedFrequency(f));
            break;
        }
        case Answer::StepCourse: {
            const double degrees = std::isfinite(now) ? std::fmod(std::trunc(now), 360) : 0;
            change(a.token, wrap(int(degrees) + a.argument, 0, 359));
            break;
        }
        case Answer::StepFlaps: change(a.token, nextFlapSetting(now, a.argument)); break;
        case Answer::MoveCowlFlaps: cowlFlapTarget_ = a.argument; break;
    }
}

void Simulation::tick() {
    gauge_.set(1, gauge_.get(1) + 1);
    if (cowlFlapTarget_) {
        const double position = gauge_.get(362), step = kCowlFlapTravelPerSecond / kTicksPerSecond;
        const double now = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
        const double next =
            *cowlFlapTarget_ > now ? std::min(now + step, *cowlFlapTarget_) : std::max(now - step, *cowlFlapTarget_);
        gauge_.set(362, next);
        if (next == *cowlFlapTarget_) cowlFlapTarget_.reset();
    }
}

}  // namespace host
