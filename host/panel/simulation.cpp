/*
 * Answers a gauge's key event by looking it up in the catalogue, checking that its power source is
 * on, and writing one new value worked out from the current one. Most effects go through change(),
 * which logs the value before and after; cowl flaps only get a target here, and tick() walks the
 * variable towards it. Frequencies, courses and flap positions are brought into range before they
 * are stepped, so an odd reading still leads to a usable setting.
 */
#include "host/panel/simulation.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr std::uint32_t kClock = 1;
constexpr std::uint32_t kBattery = 364;
constexpr std::uint32_t kAvionics = 773;
constexpr std::uint32_t kCowlFlaps = 362;
constexpr double kFlapSettings[] = {0, 20, 30, 40, 50};
constexpr double kCowlFlapTravelPerSecond = 0.25;

// Both bounds are inclusive. The second + span lifts the negative remainder C++ gives below low:
// wrap(107, 108, 117) has remainder -1, then 9, and returns 117.
int wrap(int value, int low, int high) {
    const int span = high - low + 1;
    return low + ((value - low) % span + span) % span;
}

// Packed decimal: one decimal digit per 4-bit group.
std::uint32_t packed(double value) {
    // The range test comes before the cast, which is undefined for NaN and for values that do not
    // fit; those read as 0.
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
    // Cut down to a multiple of 5, so 0x0813 reads as 108.10. A group above 9 can make decimal()
    // exceed 99, hence the cap at 95.
    const int hundredths = decimal(v & 0xff) / 5 * 5;
    return {megahertz >= 108 && megahertz <= 117 ? megahertz : 108, std::min(hundredths, 95)};
}
double packedFrequency(Frequency f) { return double(groups(f.megahertz - 100) << 8 | groups(f.hundredths)); }

double nextFlapSetting(double value, int step) {
    // Snaps to the nearest setting before stepping: 24 counts as 20, so one step up gives 30. On a
    // tie the lower setting wins.
    const auto* nearest = std::min_element(std::begin(kFlapSettings), std::end(kFlapSettings), [&](double a, double b) {
        return std::abs(a - value) < std::abs(b - value);
    });
    const int index = std::clamp(int(nearest - std::begin(kFlapSettings)) + step, 0, int(std::size(kFlapSettings)) - 1);
    return kFlapSettings[index];
}

}  // namespace

void Simulation::change(std::uint32_t token, double value) {
    changes.push_back({token, variables_.get(token), value});
    variables_.set(token, value);
}

bool Simulation::powered(Power power) const {
    auto on = [&](std::uint32_t master) { return !onPanel_.contains(master) || variables_.get(master) != 0; };
    switch (power) {
        case Power::None: return true;
        case Power::Battery: return on(kBattery);
        case Power::Avionics: return on(kBattery) && on(kAvionics);
    }
    return true;
}

void Simulation::answer(std::uint32_t keyEvent) {
    const KeyEvent* found = findKeyEvent(keyEvent);
    if (found == nullptr) {
        notes.push_back("key event " + std::to_string(keyEvent) + " is not one the workbench answers");
        return;
    }
    const KeyEvent& e = *found;
    if (!powered(e.power)) {
        notes.push_back(std::string(e.name) + ": no answer, " +
                        (e.power == Power::Battery ? "the battery master is off" : "the radios have no power"));
        return;
    }
    const double now = variables_.get(e.token);
    switch (e.effect) {
        case Effect::Toggle: change(e.token, now != 0 ? 0 : 1); break;
        case Effect::NextDigit: {
            const std::uint32_t code = packed(now);
            // The argument is the bit offset of the digit's group. Digits run from 0 to 7 without
            // a carry: 0x1277 with argument 4 becomes 0x1207.
            const std::uint32_t digit = ((code >> e.argument & 0xf) + 1) % 8;
            change(e.token, double((code & ~(0xfu << e.argument)) | digit << e.argument));
            break;
        }
        case Effect::StepMegahertz: {
            Frequency f = frequency(now);
            f.megahertz = wrap(f.megahertz + e.argument, 108, 117);
            change(e.token, packedFrequency(f));
            break;
        }
        case Effect::StepFraction: {
            Frequency f = frequency(now);
            // Counted in units of 5 hundredths; .95 is unit 19 and wraps to .00 without touching
            // the megahertz.
            f.hundredths = 5 * wrap(f.hundredths / 5 + e.argument, 0, 19);
            change(e.token, packedFrequency(f));
            break;
        }
        case Effect::StepCourse: {
            // Reduced to less than a full turn before the cast, so a huge reading cannot overflow
            // int.
            const double degrees = std::isfinite(now) ? std::fmod(std::trunc(now), 360) : 0;
            change(e.token, wrap(int(degrees) + e.argument, 0, 359));
            break;
        }
        case Effect::StepFlaps: change(e.token, nextFlapSetting(now, e.argument)); break;
        // Nothing is logged in changes for this event; a later one replaces the target even in
        // mid-travel.
        case Effect::MoveCowlFlaps: cowlFlapTarget_ = e.argument; break;
    }
}

void Simulation::tick() {
    // Comes before the power check, so the clock counts on with the battery off.
    variables_.set(kClock, variables_.get(kClock) + 1);
    if (!cowlFlapTarget_) return;
    if (!powered(Power::Battery)) return;  // the motor stops where it is
    const double position = variables_.get(kCowlFlaps), step = kCowlFlapTravelPerSecond / kTicksPerSecond;
    const double now = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    // min and max stop the step exactly on the target, which lets the equality test below end the
    // movement.
    const double next =
        *cowlFlapTarget_ > now ? std::min(now + step, *cowlFlapTarget_) : std::max(now - step, *cowlFlapTarget_);
    variables_.set(kCowlFlaps, next);
    if (next == *cowlFlapTarget_) cowlFlapTarget_.reset();
}

// The logs and the set of tokens on the panel are kept.
void Simulation::reset() {
    variables_.clear();
    cowlFlapTarget_.reset();
}

}  // namespace host
