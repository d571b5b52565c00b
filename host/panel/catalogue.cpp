#include "host/panel/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

using enum Format;

constexpr double kPsfPerInHg = 70.7328;
constexpr double kGearDownValue = 16383;

// clang-format off
constexpr Variable kVariables[] = {
    {.token = 1, .name = "clock", .description = "the host's clock, counting 18 ticks a second",
     .unit = "s", .rawUnit = "ticks", .perDisplay = kTicksPerSecond, .high = 3600},
    {.token = 10, .name = "light.panel", .description = "panel lights switch", .format = Switch},
    {.token = 13, .name = "deice.pitot", .description = "pitot heat switch", .format = Switch},
    {.token = 14, .name = "light.landing", .description = "landing lights switch", .format = Switch},
    {.token = 27, .name = "nav2", .description = "NAV2 frequency (packed decimal without the hundreds digit)",
     .format = Frequency, .unit = "MHz", .low = 108, .high = 117.95},
    {.token = 28, .name = "nav2.course", .description = "NAV2 course, kept by the host (no gauge shows it)",
     .unit = "deg", .high = 359},
    {.token = 29, .name = "nav2.ident", .description = "NAV2 ident", .format = Switch},
    {.token = 31, .name = "dme1", .description = "DME distance, radio 1", .unit = "nm", .high = 99.9},
    {.token = 35, .name = "dme2", .description = "DME distance, radio 2", .unit = "nm", .high = 99.9},
    {.token = 38, .name = "xpdr", .description = "transponder code (four packed digits 0 to 7)", .format = Squawk,
     .high = 7777},
    {.token = 61, .name = "airspeed", .description = "indicated airspeed", .unit = "kt", .low = 0, .high = 420},
    {.token = 63, .name = "airspeed.max", .description = "maximum allowable airspeed, the red pointer",
     .unit = "kt", .rawUnit = "kt/128", .perDisplay = 128, .low = 40, .high = 300},
    {.token = 290, .name = "fuel.vx.capacity", .description = "VX tank capacity", .unit = "gal", .high = 800},
    {.token = 292, .name = "fuel.left.capacity", .description = "left tank capacity", .unit = "gal", .high = 800},
    {.token = 298, .name = "fuel.right.capacity", .description = "right tank capacity", .unit = "gal", .high = 800},
    {.token = 303, .name = "fuel.right", .description = "fuel in the right tank", .unit = "gal", .high = 800},
    {.token = 304, .name = "fuel.left", .description = "fuel in the left tank", .unit = "gal", .high = 800},
    {.token = 305, .name = "fuel.vx", .description = "fuel in the VX tank", .unit = "gal", .high = 800},
    {.token = 332, .name = "gear.nose", .description = "nose gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .perDisplay = kGearDownValue / 100, .high = 100},
    {.token = 333, .name = "gear.left", .description = "left gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .perDisplay = kGearDownValue / 100, .high = 100},
    {.token = 334, .name = "gear.right", .description = "right gear leg, 0 % up to 100 % down (the host keeps 0 to 16383)",
     .unit = "%", .perDisplay = kGearDownValue / 100, .high = 100},
    {.token = 362, .name = "cowlflaps", .description = "cowl flaps, 0 % shut to 100 % open (the host keeps 0 to 1)",
     .unit = "%", .perDisplay = 0.01, .high = 100},
    {.token = 364, .name = "battery", .description = "battery master switch", .format = Switch},
    {.token = 368, .name = "light.beacon", .description = "beacon lights switch", .format = Switch},
    {.token = 369, .name = "light.taxi", .description = "taxi light switch", .format = Switch},
    {.token = 391, .name = "mp1", .description = "manifold pressure, engine 1", .unit = "inHg", .rawUnit = "psf",
     .perDisplay = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 430, .name = "mp2", .description = "manifold pressure, engine 2", .unit = "inHg", .rawUnit = "psf",
     .perDisplay = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 469, .name = "mp3", .description = "manifold pressure, engine 3", .unit = "inHg", .rawUnit = "psf",
     .perDisplay = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 508, .name = "mp4", .description = "manifold pressure, engine 4", .unit = "inHg", .rawUnit = "psf",
     .perDisplay = kPsfPerInHg, .low = 10, .high = 70},
    {.token = 619, .name = "light.nav", .description = "navigation lights switch", .format = Switch},
    {.token = 700, .name = "rpm1", .description = "engine speed, engine 1", .unit = "rpm", .high = 3000},
    {.token = 708, .name = "rpm2", .description = "engine speed, engine 2", .unit = "rpm", .high = 3000},
    {.token = 716, .name = "rpm3", .description = "engine speed, engine 3", .unit = "rpm", .high = 3000},
    {.token = 724, .name = "rpm4", .description = "engine speed, engine 4", .unit = "rpm", .high = 3000},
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
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Packed decimal: one decimal digit per 4-bit group.
std::uint32_t packed(double raw) { return std::isfinite(raw) && raw >= 0 && raw <= 0xffff ? std::uint32_t(raw) : 0; }

bool packedDigits(std::uint32_t value, int digits, int highestDigit) {
    for (int i = 0; i < digits; ++i)
        if (int(value >> (4 * i) & 0xf) > highestDigit) return false;
    return true;
}

[[noreturn]] void badValue(const Variable& v, std::string_view text, const std::string& want) {
    throw std::invalid_argument("'" + std::string(text) + "' is not a value for " + std::string(v.name) + " (" + want +
                                ")");
}

double parseNumber(std::string_view text, bool& ok) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    ok = !copy.empty() && end == copy.c_str() + copy.size();
    return value;
}

std::string wantedNumber(const Variable& v) {
    std::string want = "a number in " + std::string(v.unit.empty() ? "its units" : v.unit);
    if (!v.rawUnit.empty()) want += ", or with a unit: 12" + std::string(v.unit) + ", 12" + std::string(v.rawUnit);
    return want;
}

}  // namespace

std::span<const Variable> variables() { return kVariables; }
std::span<const KeyEvent> keyEvents() { return kKeyEvents; }

const Variable* findVariable(std::uint32_t token) {
    const auto found = std::ranges::find(kVariables, token, &Variable::token);
    return found != std::end(kVariables) ? &*found : nullptr;
}

const Variable* findVariable(std::string_view name) {
    const auto found = std::ranges::find(kVariables, name, &Variable::name);
    return found != std::end(kVariables) ? &*found : nullptr;
}

const KeyEvent* findKeyEvent(std::uint32_t id) {
    const auto found = std::ranges::find(kKeyEvents, id, &KeyEvent::id);
    return found != std::end(kKeyEvents) ? &*found : nullptr;
}

std::string describeEffect(const KeyEvent& e) {
    const std::string name(findVariable(e.token)->name);
    const std::string more = e.argument > 0 ? "up" : "down";
    std::string text;
    switch (e.effect) {
        case Effect::Toggle: text = "flips " + name + " between off and on"; break;
        case Effect::NextDigit:
            text = "advances digit " + std::to_string(4 - e.argument / 4) + " of " + name + " (0 to 7, wrapping)";
            break;
        case Effect::StepMegahertz: text = "steps " + name + " " + more + " by 1 MHz (108 to 117, wrapping)"; break;
        case Effect::StepFraction: text = "steps " + name + " " + more + " by 0.05 MHz (.00 to .95, wrapping)"; break;
        case Effect::StepCourse: text = "turns " + name + " " + more + " by 1 degree (0 to 359, wrapping)"; break;
        case Effect::StepFlaps:
            text = "sets " + name + " to the next " + (e.argument > 0 ? "lower" : "higher") +
                   " setting of 0, 20, 30, 40, 50";
            break;
        case Effect::MoveCowlFlaps:
            text = std::string("moves ") + name + (e.argument > 0 ? " open" : " shut") +
                   " at 25 % of their travel a second";
            break;
    }
    if (e.power == Power::Battery) text += "; needs the battery master on";
    if (e.power == Power::Avionics) text += "; needs the battery and avionics masters on";
    return text;
}

double parseDisplayValue(const Variable& v, std::string_view text) {
    bool ok = false;
    switch (v.format) {
        case Switch:
            if (text == "on" || text == "1") return 1;
            if (text == "off" || text == "0") return 0;
            badValue(v, text, "on or off");
        case Frequency: {
            // 113.40 → megahertz 13 after the fixed 1, hundredths 40.
            const double mhz = parseNumber(text, ok);
            if (ok && mhz >= 100 && mhz < 200) {
                const long hundredths = std::lround(mhz * 100) - 10000;
                const long whole = hundredths / 100, fraction = hundredths % 100;
                return double((whole / 10) << 12 | (whole % 10) << 8 | (fraction / 10) << 4 | fraction % 10);
            }
            badValue(v, text, "a frequency in MHz such as 113.40");
        }
        case Squawk: {
            const bool digits = text.size() == 4 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '7'; });
            if (!digits) badValue(v, text, "four digits 0 to 7, such as 1200");
            std::uint32_t code = 0;
            for (const char c : text) code = code << 4 | std::uint32_t(c - '0');
            return code;
        }
        case Number: break;
    }
    const auto withUnit = [&](std::string_view unit) {
        return !unit.empty() && text.size() > unit.size() && text.ends_with(unit);
    };
    if (withUnit(v.rawUnit)) {
        const double raw = parseNumber(text.substr(0, text.size() - v.rawUnit.size()), ok);
        if (ok) return raw;
    } else {
        const std::string_view bare = withUnit(v.unit) ? text.substr(0, text.size() - v.unit.size()) : text;
        const double display = parseNumber(bare, ok);
        if (ok) return fromDisplay(v, display);
    }
    badValue(v, text, wantedNumber(v));
}

double toDisplay(const Variable& v, double raw) {
    switch (v.format) {
        case Number: return raw / v.perDisplay;
        case Switch: return raw != 0 ? 1 : 0;
        case Frequency: {
            const std::uint32_t p = packed(raw);
            return 100 + (p >> 12 & 0xf) * 10 + (p >> 8 & 0xf) + ((p >> 4 & 0xf) * 10 + (p & 0xf)) / 100.0;
        }
        case Squawk: {
            const std::uint32_t p = packed(raw);
            return (p >> 12 & 0xf) * 1000 + (p >> 8 & 0xf) * 100 + (p >> 4 & 0xf) * 10 + (p & 0xf);
        }
    }
    return raw;
}

double fromDisplay(const Variable& v, double display) {
    switch (v.format) {
        case Number: return display * v.perDisplay;
        case Switch: return display != 0 ? 1 : 0;
        case Frequency: {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", display);
            return parseDisplayValue(v, text);
        }
        case Squawk: {
            char text[32];
            std::snprintf(text, sizeof text, "%04ld", std::lround(display));
            return parseDisplayValue(v, text);
        }
    }
    return display;
}

std::string formatDisplayValue(const Variable& v, double raw) {
    char text[48];
    switch (v.format) {
        case Switch: return raw != 0 ? "on" : "off";
        case Frequency:
            if (!packedDigits(packed(raw), 4, 9) || packed(raw) != raw) return formatRawValue(v.token, raw);
            std::snprintf(text, sizeof text, "%.2f MHz", toDisplay(v, raw));
            return text;
        case Squawk:
            if (!packedDigits(packed(raw), 4, 7) || packed(raw) != raw) return formatRawValue(v.token, raw);
            std::snprintf(text, sizeof text, "%04.0f", toDisplay(v, raw));
            return text;
        case Number: break;
    }
    return number(toDisplay(v, raw)) + (v.unit.empty() ? "" : " " + std::string(v.unit));
}

std::string formatRawValue(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    const bool packedCode = v != nullptr && (v->format == Frequency || v->format == Squawk);
    if (packedCode && raw >= 0 && raw <= 0xffffffffu && raw == std::uint32_t(raw)) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", std::uint32_t(raw));
        return text;
    }
    return number(raw);
}

std::string tokenName(std::uint32_t token) {
    const Variable* v = findVariable(token);
    return std::to_string(token) + (v != nullptr ? " " + std::string(v->name) : "");
}

std::string keyEventName(std::uint32_t id) {
    const KeyEvent* e = findKeyEvent(id);
    return std::to_string(id) + (e != nullptr ? " " + std::string(e->name) : "");
}

}  // namespace host
