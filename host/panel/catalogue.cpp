/*
 * Holds the fixed tables of simulator variables and key events, and converts values between the
 * raw form the host keeps and the form a person reads and writes. A variable's format chooses the
 * path in both directions: plain numbers go through its scale, switches through on and off, and
 * frequencies and transponder codes through packed decimal. Text that cannot be understood throws
 * std::invalid_argument with a hint, while a plain number that is merely out of range is accepted
 * with a warning. The tables refer to each other by token, and some lookups rely on the token
 * being there.
 */
#include "host/panel/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/reader/near_names.h"

namespace host {
namespace {

using enum Format;

// 70.7328 pounds per square foot to the inch of mercury, as the manifold
// pressure dials mark 10 inHg at 707.328.
constexpr Scale kPsfPerInHg{.raw = 707328, .display = 10000};
// A gear leg fully down is 16383, the value the gear indicator compares with.
constexpr Scale kGearPercent{.raw = 16383, .display = 100};
// The host's 0 to 1 becomes 0 to 100: a written 25 % is kept as 0.25.
constexpr Scale kCowlFlapPercent{.raw = 1, .display = 100};

// The ranges are what the aircraft shows: an engine at rest reads 0 rpm (its
// needle stops at 500), the DME's drums read up to 99.9.
// clang-format off
constexpr Variable kVariables[] = {
    {.token = 1, .name = "clock", .description = "the host's clock, counting 18 ticks a second",
     .unit = "s", .rawUnit = "ticks", .scale = {.raw = kTicksPerSecond}, .whole = true, .high = 3600},
    {.token = 10, .name = "light.panel", .description = "panel lights switch", .format = Switch},
    {.token = 13, .name = "deice.pitot", .description = "pitot heat switch", .format = Switch},
    {.token = 14, .name = "light.landing", .description = "landing lights switch", .format = Switch},
    {.token = 27, .name = "nav2", .description = "NAV2 frequency (packed decimal without the hundreds digit)",
     .format = Frequency, .unit = "MHz", .low = 108, .high = 117.95},
    {.token = 28, .name = "nav2.course", .description = "NAV2 course, kept by the host (no gauge shows it)",
     .unit = "deg", .whole = true, .high = 359},
    {.token = 29, .name = "nav2.ident", .description = "NAV2 ident", .format = Switch},
    {.token = 31, .name = "dme1", .description = "DME distance, radio 1", .unit = "nm", .high = 99.9},
    {.token = 35, .name = "dme2", .description = "DME distance, radio 2", .unit = "nm", .high = 99.9},
    {.token = 38, .name = "xpdr", .description = "transponder code (four packed digits 0 to 7)", .format = Squawk,
     .high = 7777},
    {.token = 61, .name = "airspeed", .description = "indicated airspeed", .unit = "kt", .high = 400},
    {.token = 63, .name = "airspeed.max", .description = "maximum allowable airspeed, the red pointer",
     .unit = "kt", .rawUnit = "kt/128", .scale = {.raw = 128}, .low = 40, .high = 300},
    {.token = 290, .name = "fuel.vx.capacity", .description = "VX tank capacity", .unit = "gal", .high = 800},
    {.token = 292, .name = "fuel.left.capacity", .description = "left tank capacity", .unit = "gal", .high = 800},
    {.token = 298, .name = "fuel.right.capacity", .description = "right tank capacity", .unit = "gal", .high = 800},
    {.token = 303, .name = "fuel.right", .description = "fuel in the right tank", .unit = "gal", .high = 800,
     .capacity = 298},
    {.token = 304, .name = "fuel.left", .description = "fuel in the left tank", .unit = "gal", .high = 800,
     .capacity = 292},
    {.token = 305, .name = "fuel.vx", .description = "fuel in the VX tank", .unit = "gal", .high = 800,
     .capacity = 290},
    {.token = 332, .name = "gear.nose",
     .description = "nose gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .scale = kGearPercent, .whole = true, .high = 100},
    {.token = 333, .name = "gear.left",
     .description = "left gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .scale = kGearPercent, .whole = true, .high = 100},
    {.token = 334, .name = "gear.right",
     .description = "right gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .scale = kGearPercent, .whole = true, .high = 100},
    {.token = 362, .name = "cowlflaps", .description = "cowl flaps, 0 % shut to 100 % open (the host keeps 0 to 1)",
     .unit = "%", .scale = kCowlFlapPercent, .high = 100},
    {.token = 364, .name = "battery", .description = "battery master switch", .format = Switch},
    {.token = 368, .name = "light.beacon", .description = "beacon lights switch", .format = Switch},
    {.token = 369, .name = "light.taxi", .description = "taxi light switch", .format = Switch},
    {.token = 391, .name = "mp1", .description = "manifold pressure, engine 1", .unit = "inHg", .rawUnit = "psf",
     .scale = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 430, .name = "mp2", .description = "manifold pressure, engine 2", .unit = "inHg", .rawUnit = "psf",
     .scale = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 469, .name = "mp3", .description = "manifold pressure, engine 3", .unit = "inHg", .rawUnit = "psf",
     .scale = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 508, .name = "mp4", .description = "manifold pressure, engine 4", .unit = "inHg", .rawUnit = "psf",
     .scale = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 619, .name = "light.nav", .description = "navigation lights switch", .format = Switch},
    {.token = 700, .name = "rpm1", .description = "engine speed, engine 1", .unit = "rpm", .high = 2700},
    {.token = 708, .name = "rpm2", .description = "engine speed, engine 2", .unit = "rpm", .high = 2700},
    {.token = 716, .name = "rpm3", .description = "engine speed, engine 3", .unit = "rpm", .high = 2700},
    {.token = 724, .name = "rpm4", .description = "engine speed, engine 4", .unit = "rpm", .high = 2700},
    {.token = 773, .name = "avionics", .description = "avionics master switch", .format = Switch},
    {.token = 869, .name = "boom", .description = "refuelling boom, 0 retracted, 1 extended", .format = Switch},
    {.token = 883, .name = "deice.carb1", .description = "carburettor heat switch, engine 1", .format = Switch},
    {.token = 884, .name = "deice.carb2", .description = "carburettor heat switch, engine 2", .format = Switch},
    {.token = 885, .name = "deice.carb3", .description = "carburettor heat switch, engine 3", .format = Switch},
    {.token = 886, .name = "deice.carb4", .description = "carburettor heat switch, engine 4", .format = Switch},
    {.token = 903, .name = "light.landing.deploy", .description = "landing light deployed", .format = Switch},
    {.token = 904, .name = "deice.prop", .description = "propeller deice switch", .format = Switch},
    {.token = 905, .name = "deice.airfoil", .description = "airfoil deice switch", .format = Switch},
    {.token = 907, .name = "flaps", .description = "flap setting, 0 (up) to 50", .unit = "deg", .high = 50},
};

// The masters power what an aircraft would power from them: the electric flap
// and cowl flap motors need the battery, the radios' tuning the avionics bus
// (which the battery feeds). Where a panel has no switch for a master, it
// counts as on.
constexpr KeyEvent kKeyEvents[] = {
    {.id = 66241, .name = "battery.toggle", .effect = Effect::Toggle, .token = 364},
    {.id = 66293, .name = "avionics.toggle", .effect = Effect::Toggle, .token = 773},
    {.id = 66239, .name = "light.beacon.toggle", .effect = Effect::Toggle, .token = 368},
    {.id = 65751, .name = "light.landing.toggle", .effect = Effect::Toggle, .token = 14},
    {.id = 66379, .name = "light.nav.toggle", .effect = Effect::Toggle, .token = 619},
    {.id = 65651, .name = "xpdr.digit1.next", .effect = Effect::NextDigit, .token = 38, .argument = 12,
     .power = Power::Avionics},
    {.id = 65652, .name = "xpdr.digit2.next", .effect = Effect::NextDigit, .token = 38, .argument = 8,
     .power = Power::Avionics},
    {.id = 65653, .name = "xpdr.digit3.next", .effect = Effect::NextDigit, .token = 38, .argument = 4,
     .power = Power::Avionics},
    {.id = 65654, .name = "xpdr.digit4.next", .effect = Effect::NextDigit, .token = 38, .argument = 0,
     .power = Power::Avionics},
    {.id = 65644, .name = "nav2.mhz.down", .effect = Effect::StepMegahertz, .token = 27, .argument = -1,
     .power = Power::Avionics},
    {.id = 65645, .name = "nav2.mhz.up", .effect = Effect::StepMegahertz, .token = 27, .argument = +1,
     .power = Power::Avionics},
    {.id = 65646, .name = "nav2.fraction.down", .effect = Effect::StepFraction, .token = 27, .argument = -1,
     .power = Power::Avionics},
    {.id = 65647, .name = "nav2.fraction.up", .effect = Effect::StepFraction, .token = 27, .argument = +1,
     .power = Power::Avionics},
    {.id = 65664, .name = "nav2.course.down", .effect = Effect::StepCourse, .token = 28, .argument = -1,
     .power = Power::Avionics},
    {.id = 65665, .name = "nav2.course.up", .effect = Effect::StepCourse, .token = 28, .argument = +1,
     .power = Power::Avionics},
    {.id = 65843, .name = "nav2.ident.toggle", .effect = Effect::Toggle, .token = 29},
    {.id = 66243, .name = "cowlflaps.open", .effect = Effect::MoveCowlFlaps, .token = 362, .argument = 1,
     .power = Power::Battery},
    {.id = 66244, .name = "cowlflaps.close", .effect = Effect::MoveCowlFlaps, .token = 362, .argument = 0,
     .power = Power::Battery},
    {.id = 66482, .name = "light.landing.deploy.toggle", .effect = Effect::Toggle, .token = 903},
    {.id = 66240, .name = "light.taxi.toggle", .effect = Effect::Toggle, .token = 369},
    {.id = 65750, .name = "light.panel.toggle", .effect = Effect::Toggle, .token = 10},
    {.id = 66391, .name = "boom.toggle", .effect = Effect::Toggle, .token = 869},
    {.id = 66337, .name = "deice.airfoil.toggle", .effect = Effect::Toggle, .token = 905},
    {.id = 66338, .name = "deice.prop.toggle", .effect = Effect::Toggle, .token = 904},
    {.id = 65858, .name = "deice.pitot.toggle", .effect = Effect::Toggle, .token = 13},
    {.id = 66484, .name = "deice.carb1.toggle", .effect = Effect::Toggle, .token = 883},
    {.id = 66485, .name = "deice.carb2.toggle", .effect = Effect::Toggle, .token = 884},
    {.id = 66486, .name = "deice.carb3.toggle", .effect = Effect::Toggle, .token = 885},
    {.id = 66487, .name = "deice.carb4.toggle", .effect = Effect::Toggle, .token = 886},
    {.id = 65758, .name = "flaps.down", .effect = Effect::StepFlaps, .token = 907, .argument = +1,
     .power = Power::Battery},
    {.id = 65759, .name = "flaps.up", .effect = Effect::StepFlaps, .token = 907, .argument = -1,
     .power = Power::Battery},
};
// clang-format on

std::string number(double value) {
    // Six significant digits without trailing zeros: 2700 stays "2700" and 2121.984 becomes
    // "2121.98", but a million turns into "1e+06".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Packed decimal: one decimal digit per 4-bit group.
std::uint32_t packed(double raw) { return std::isfinite(raw) && raw >= 0 && raw <= 0xffff ? std::uint32_t(raw) : 0; }

// Looks at the lowest `digits` groups only; anything above them goes unchecked. With four digits
// and a highest of 7, 0x1280 fails at its second group from the right, the 8.
bool packedDigits(std::uint32_t value, int digits, int highestDigit) {
    for (int i = 0; i < digits; ++i)
        if (int(value >> (4 * i) & 0xf) > highestDigit) return false;
    return true;
}

// NAV2 without the hundreds digit, from hundredths of a megahertz: 11340 is 0x1340.
double packedFrequency(int hundredths) {
    // 11340 gives 13 and 40, so the groups are 1, 3, 4 and 0. The result is right only from 100.00
    // to 199.99 MHz, where the whole part has two digits left; parseFrequency() checks a narrower
    // range first.
    const int whole = hundredths / 100 - 100, fraction = hundredths % 100;
    return double((whole / 10) << 12 | (whole % 10) << 8 | (fraction / 10) << 4 | fraction % 10);
}

std::string frequencyText(int hundredths) {
    char text[16];
    // The fraction is padded to two digits, so 11305 reads "113.05" and not "113.5".
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

// `hint` follows the parenthesis: " (did you mean 30inHg?)".
[[noreturn]] void badValue(const Variable& v, std::string_view text, const std::string& want,
                           const std::string& hint = {}) {
    // Throws in every case. The parsers rely on this: after a call they go on as if the text were
    // good, or end without a return.
    throw std::invalid_argument("'" + std::string(text) + "' is not a value for " + std::string(v.name) + " (" + want +
                                ")" + hint);
}

// A number and the unit written after it, with or without a space: "30", "30inHg", "30 inHg".
struct Written {
    double number;
    // A view into the text given to numberWithUnit(), so it must not outlive that text.
    std::string_view unit;
};

// Splits the text where strtod() stops reading. It does not judge the unit, which may be empty or
// unknown; that is left to the caller.
std::optional<Written> numberWithUnit(std::string_view text) {
    // strtod() needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // strtod() skips leading white space by itself, so " 30" has to be refused here. An end equal
    // to the start means that no number was found.
    if (copy.empty() || end == copy.c_str() || std::isspace(static_cast<unsigned char>(copy[0]))) return std::nullopt;
    // The offset is measured in the copy but applied to the original text, so the unit does not
    // point into a string that is about to go.
    std::string_view unit = text.substr(std::size_t(end - copy.c_str()));
    // Takes off one space only: with two, the unit keeps the second and matches none of the known
    // units.
    if (unit.starts_with(' ')) unit.remove_prefix(1);
    return Written{value, unit};
}

// The units a number may carry: the display unit, the raw unit, and % of a tank.
std::vector<std::string_view> unitsOf(const Variable& v) {
    // The display unit comes first; badNumber() relies on that when it starts its list of
    // alternatives at index 1.
    std::vector<std::string_view> units{v.unit};
    if (!v.rawUnit.empty()) units.push_back(v.rawUnit);
    if (v.capacity != 0) units.push_back("%");
    return units;
}

// Reached when there is no number at the start or when its unit is not one of the variable's. For
// mp1 the message asks for "a number in inHg, or 12psf", for fuel.left "a number in gal, or 12%".
[[noreturn]] void badNumber(const Variable& v, std::string_view text) {
    const std::vector<std::string_view> units = unitsOf(v);
    std::string want = "a number in " + std::string(v.unit);
    for (std::size_t i = 1; i < units.size(); ++i) want += (i == 1 ? ", or 12" : ", 12") + std::string(units[i]);
    // "30inhg": the same number with the unit nearest to the one written.
    std::vector<std::string> known;
    if (const auto written = numberWithUnit(text); written && !written->unit.empty()) {
        // Cuts off only the unit, so the number stays as it was typed, with its space if it had
        // one: "30 inhg" is compared with "30 inHg" and "30 psf".
        const std::string number(text.substr(0, text.size() - written->unit.size()));
        for (const std::string_view unit : units) known.push_back(number + std::string(unit));
    }
    badValue(v, text, want, didYouMean(text, known));
}

// The display value on the host's grain.
double fromDisplay(const Variable& v, double display) {
    // 30 inHg becomes 30 * 707328 / 10000 = 2121.984 psf. For a variable kept in whole units the
    // result is rounded: a gear leg at 50 % is 8191.5 and lands on 8192.
    const double raw = display * v.scale.raw / v.scale.display;
    return v.whole ? std::round(raw) : raw;
}

// Checked on the raw value as it landed, against the ends as they land.
std::optional<std::string> rangeWarning(const Variable& v, double raw) {
    // The ends go through the same conversion and rounding as the value, so a value written
    // exactly at an end is never reported. 80 inHg lands on 5658.624, above the 4951.296 of mp1's
    // 70. Not-a-number fails both comparisons and gets the warning.
    if (raw >= fromDisplay(v, v.low) && raw <= fromDisplay(v, v.high)) return std::nullopt;
    return formatDisplayValue(v, raw) + " is outside the range of " + std::string(v.name) + ", " + rangeText(v);
}

// Tries the units in turn: none or the display unit, then the raw unit, then % of a tank. Units
// have to match exactly, capitals included. A value out of range is still returned, with the
// warning beside it.
ParsedValue parseNumber(const Variable& v, std::string_view text) {
    const auto written = numberWithUnit(text);
    if (!written) badNumber(v, text);
    const auto [value, unit] = *written;
    if (unit.empty() || unit == v.unit) {
        const double raw = fromDisplay(v, value);
        return {raw, 0, rangeWarning(v, raw)};
    }
    // A variable without a raw unit cannot match here, because an empty unit was already taken as
    // the display unit above.
    if (unit == v.rawUnit) return {value, 0, rangeWarning(v, value)};
    // The tank's capacity is itself a variable, so no amount is worked out here: 50 % for
    // fuel.left returns 0.5 together with token 292, its capacity.
    if (unit == "%" && v.capacity != 0) {
        if (value >= 0 && value <= 100) return {value / 100, v.capacity, std::nullopt};
        // findVariable() is used without a check, so each capacity named in kVariables must have
        // its own entry there, as 290, 292 and 298 do.
        return {value / 100, v.capacity,
                number(value) + " % is outside the range of " + std::string(v.name) + ", 0 to 100 % of " +
                    std::string(findVariable(v.capacity)->name)};
    }
    badNumber(v, text);
}

// 113.40: the hundredths the drums show must be a 50 kHz step from 108.00 to 117.95.
ParsedValue parseFrequency(const Variable& v, std::string_view text) {
    const auto written = numberWithUnit(text);
    if (!written || !(written->unit.empty() || written->unit == v.unit))
        badValue(v, text, "a frequency in MHz such as 113.40");
    // Rounding to whole hundredths removes the binary error of a decimal such as 113.4 before the
    // step is checked, and drops anything finer than the drums show.
    const double hundredths = std::round(written->number * 100);
    // The condition is a negated "within", so not-a-number is refused as well. Past this point the
    // value is known to fit the int below.
    if (!(hundredths >= std::round(v.low * 100) && hundredths <= std::round(v.high * 100)))
        badValue(v, text, "NAV2 tunes " + rangeText(v) + " in steps of 0.05 MHz");
    const int tuned = int(hundredths);
    // Offers the steps on either side: 11342 is off by 2, which gives 113.40 and 113.45. Both
    // limits are steps themselves, so neither suggestion can fall outside the range.
    if (const int off = tuned % 5; off != 0)
        badValue(v, text, "NAV2 tunes in steps of 0.05 MHz: " + frequencyText(tuned - off) + " or " +
                              frequencyText(tuned - off + 5));
    return {packedFrequency(tuned)};
}

ParsedValue parseSquawk(const Variable& v, std::string_view text) {
    // The length is fixed, so leading zeros have to be written: "0012" is a code, "12" is not.
    const bool digits = text.size() == 4 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '7'; });
    if (!digits) badValue(v, text, "four digits 0 to 7, such as 1200");
    std::uint32_t code = 0;
    // Each digit pushes the earlier ones up by four bits: "1200" grows through 0x1, 0x12 and 0x120
    // to 0x1200, which is 4608 as a plain number.
    for (const char c : text) code = code << 4 | std::uint32_t(c - '0');
    return {double(code)};
}

}  // namespace

// This span and the pointers from the find functions below refer to constant tables, so they stay
// valid for the whole run and are never the caller's to free.
std::span<const Variable> variables() { return kVariables; }
std::span<const KeyEvent> keyEvents() { return kKeyEvents; }

// Searches from the front and returns null for a token the table lacks. Were a token entered
// twice, the first entry would win.
const Variable* findVariable(std::uint32_t token) {
    const auto found = std::ranges::find(kVariables, token, &Variable::token);
    return found != std::end(kVariables) ? &*found : nullptr;
}

// The name has to match exactly, capitals included.
const Variable* findVariable(std::string_view name) {
    const auto found = std::ranges::find(kVariables, name, &Variable::name);
    return found != std::end(kVariables) ? &*found : nullptr;
}

// Null for an unknown id; gauges may send events the table does not hold, and keyEventName() then
// shows the bare number.
const KeyEvent* findKeyEvent(std::uint32_t id) {
    const auto found = std::ranges::find(kKeyEvents, id, &KeyEvent::id);
    return found != std::end(kKeyEvents) ? &*found : nullptr;
}

const KeyEvent* findKeyEvent(std::string_view name) {
    const auto found = std::ranges::find(kKeyEvents, name, &KeyEvent::name);
    return found != std::end(kKeyEvents) ? &*found : nullptr;
}

// Puts the sentence together from the event's effect, its argument and the power it needs. What
// the argument means depends on the effect: a direction for the steps, a bit position for a digit,
// open or shut for the cowl flaps.
std::string describeEffect(const KeyEvent& e) {
    // The result is used without a check, so the token of each entry in kKeyEvents must also be in
    // kVariables.
    const std::string name(findVariable(e.token)->name);
    const std::string way = e.argument > 0 ? "up" : "down";
    std::string text;
    switch (e.effect) {
        case Effect::Toggle: text = "flips " + name + " between off and on"; break;
        case Effect::NextDigit:
            // The argument is the digit's shift in the packed code: 12 is the leftmost, 4 - 12 / 4
            // = 1, and 0 the rightmost, digit 4.
            text = "advances digit " + std::to_string(4 - e.argument / 4) + " of " + name + " (0 to 7, wrapping)";
            break;
        case Effect::StepMegahertz: text = "steps " + name + " " + way + " by 1 MHz (108 to 117, wrapping)"; break;
        case Effect::StepFraction:
            text = "steps " + name + " " + way + " by 0.05 MHz (.00 to .95, wrapping within the megahertz)";
            break;
        case Effect::StepCourse: text = "turns " + name + " " + way + " by 1 degree (0 to 359, wrapping)"; break;
        case Effect::StepFlaps:
            text = "sets " + name + " to the next " + (e.argument > 0 ? "higher" : "lower") +
                   " setting of 0, 20, 30, 40, 50, stopping at " + (e.argument > 0 ? "50" : "0");
            break;
        // The argument is the end to move to, 1 for open and 0 for shut, so `way` does not apply
        // here.
        case Effect::MoveCowlFlaps:
            text = std::string("moves ") + name + (e.argument > 0 ? " open" : " shut") +
                   " at 25 % of their travel a second";
            break;
    }
    // An event that needs neither master gets no addition, as with the toggles in the table.
    if (e.power == Power::Battery) text += "; needs the battery master on";
    if (e.power == Power::Avionics) text += "; needs the battery and avionics masters on";
    return text;
}

// Sends the text to the parser for the variable's format. Bad text leaves by an exception, so a
// result that comes back can be used, though it may carry a warning.
ParsedValue parseDisplayValue(const Variable& v, std::string_view text) {
    switch (v.format) {
        case Switch:
            if (text == "on" || text == "1") return {1};
            if (text == "off" || text == "0") return {0};
            // badValue() does not return, so control cannot run on into the Frequency case.
            badValue(v, text, "on or off");
        case Frequency: return parseFrequency(v, text);
        case Squawk: return parseSquawk(v, text);
        case Number: break;
    }
    return parseNumber(v, text);
}

// The way back from the raw value to the one shown. It never fails, and it does not check packed
// digits; formatDisplayValue() does that before it calls this.
double toDisplay(const Variable& v, double raw) {
    switch (v.format) {
        // The inverse of fromDisplay() but for its rounding: 2121.984 * 10000 / 707328 is 30,
        // while a gear leg at 8192 reads slightly over 50.
        case Number: return raw * v.scale.display / v.scale.raw;
        case Switch: return raw != 0 ? 1 : 0;
        case Frequency: {
            // packed() turns a negative, infinite, undefined or too large raw value into 0, which
            // reads here as 100.00 MHz.
            const std::uint32_t p = packed(raw);
            // Puts back the hundreds digit that the packed form leaves out: 0x1340 gives 100 + 10
            // + 3 + 40 / 100.0 = 113.40.
            return 100 + (p >> 12 & 0xf) * 10 + (p >> 8 & 0xf) + ((p >> 4 & 0xf) * 10 + (p & 0xf)) / 100.0;
        }
        case Squawk: {
            const std::uint32_t p = packed(raw);
            // The digits are read as if decimal, so the code 0x1200 becomes the number 1200 and
            // not 4608.
            return (p >> 12 & 0xf) * 1000 + (p >> 8 & 0xf) * 100 + (p >> 4 & 0xf) * 10 + (p & 0xf);
        }
    }
    return raw;
}

// The limits are already in display units, so they are printed without conversion: mp1 gives "10
// to 70 inHg", nav2 "108.00 to 117.95 MHz".
std::string rangeText(const Variable& v) {
    char text[48];
    switch (v.format) {
        case Switch: return "off or on";
        case Frequency: std::snprintf(text, sizeof text, "%.2f to %.2f MHz", v.low, v.high); return text;
        // Four places padded with zeros, as a code is written.
        case Squawk: std::snprintf(text, sizeof text, "%04.0f to %04.0f", v.low, v.high); return text;
        case Number: break;
    }
    return number(v.low) + " to " + number(v.high) + " " + std::string(v.unit);
}

// Text for a raw value as a person would write it. A frequency or code that is not proper packed
// decimal is shown raw, so a gauge's odd value is not disguised as a plausible one.
std::string formatDisplayValue(const Variable& v, double raw) {
    char text[48];
    switch (v.format) {
        case Switch: return raw != 0 ? "on" : "off";
        case Frequency:
            // Comparing with packed(raw) catches fractions, negative values and anything above
            // 0xffff; the digit check catches groups from A to F. The check has to come before
            // toDisplay(), which would turn such values into a frequency.
            if (!packedDigits(packed(raw), 4, 9) || packed(raw) != raw) return formatRawValue(v.token, raw);
            std::snprintf(text, sizeof text, "%.2f MHz", toDisplay(v, raw));
            return text;
        case Squawk:
            // A code's digits end at 7, so 0x1280 is shown as "0x1280" and not as 1280.
            if (!packedDigits(packed(raw), 4, 7) || packed(raw) != raw) return formatRawValue(v.token, raw);
            // Leading zeros are kept: 0x0012 reads "0012", which parseSquawk() accepts again.
            std::snprintf(text, sizeof text, "%04.0f", toDisplay(v, raw));
            return text;
        case Number: break;
    }
    return number(toDisplay(v, raw)) + (v.unit.empty() ? "" : " " + std::string(v.unit));
}

// Shows the value without scale or unit. Packed variables appear in hexadecimal, where each figure
// is one digit of the frequency or code; other variables and unknown tokens appear as plain
// numbers.
std::string formatRawValue(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    const bool packedCode = v != nullptr && (v->format == Frequency || v->format == Squawk);
    // The bounds are tested before the conversion, because converting a double that does not fit
    // the integer type is undefined. The last comparison sends fractions on to the plain number
    // below.
    if (packedCode && raw >= 0 && raw <= 0xffffffffu && raw == std::uint32_t(raw)) {
        char text[16];
        // The full 32 bits are allowed here, against 16 in packed(), so a value too wide for a
        // code is still shown in full. The longest text, "0xffffffff", fits the buffer.
        std::snprintf(text, sizeof text, "0x%x", std::uint32_t(raw));
        return text;
    }
    return number(raw);
}

// Gives "38 xpdr" for a known token and just the number for an unknown one, so it can be used on
// whatever a gauge asks for.
std::string tokenName(std::uint32_t token) {
    const Variable* v = findVariable(token);
    return std::to_string(token) + (v != nullptr ? " " + std::string(v->name) : "");
}

// The same for key events: 65651 becomes "65651 xpdr.digit1.next".
std::string keyEventName(std::uint32_t id) {
    const KeyEvent* e = findKeyEvent(id);
    return std::to_string(id) + (e != nullptr ? " " + std::string(e->name) : "");
}

}  // namespace host
