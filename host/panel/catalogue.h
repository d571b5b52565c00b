// The catalogue: every host variable and key event the workbench knows, by
// name, with units and what the simulation does. One table each; whatever
// prints or parses a variable, and whatever answers a key event, reads it here.
//
// Values are stored as the host keeps them (raw); people read and write them in
// display units: manifold pressure in in. Hg (70.7328 raw pounds per square
// foot to the inch), the radios' packed-decimal codes as "113.40" and "1200",
// gear legs and cowl flaps in percent, switches as off and on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// Token 1 counts the host's ticks, this many to a simulated second.
constexpr int kTicksPerSecond = 18;

// How a variable's raw value reads in display units.
enum class Format {
    Number,     // display = raw / perDisplay
    Switch,     // 0 off, anything else on
    Frequency,  // NAV2: packed decimal without the hundreds digit, 0x1340 = 113.40
    Squawk,     // transponder: four packed digits 0 to 7, 0x1200 = 1200
};

enum class Power { None, Battery, Avionics };  // what a key event's answer needs, where the panel has the switch

struct Variable {
    std::uint32_t token;
    std::string_view name;
    std::string_view description;
    Format format = Format::Number;
    std::string_view unit = {};     // display unit
    std::string_view rawUnit = {};  // the host's unit, where it differs
    double perDisplay = 1;          // raw units in one display unit
    double low = 0, high = 1;       // the usual range, in display units
};

// How the simulation answers a key event.
enum class Effect {
    Toggle,         // the variable flips between 0 and 1
    NextDigit,      // one transponder digit advances 0 to 7, wrapping; argument: its bit shift
    StepMegahertz,  // NAV2 whole megahertz 108 to 117, wrapping; argument: the step
    StepFraction,   // NAV2 fraction .00 to .95 in steps of .05, wrapping; argument: the step
    StepCourse,     // course 0 to 359 degrees, wrapping; argument: the step
    StepFlaps,      // the next or previous flap setting, stopping at the ends; argument: the step
    MoveCowlFlaps,  // the cowl flaps move towards open (1) or shut (0) over time; argument: the end
};

struct KeyEvent {
    std::uint32_t id;
    std::string_view name;
    Effect effect;
    std::uint32_t token;
    int argument = 0;
    Power power = Power::None;
};

std::span<const Variable> variables();
std::span<const KeyEvent> keyEvents();

const Variable* findVariable(std::uint32_t token);
const Variable* findVariable(std::string_view name);
const KeyEvent* findKeyEvent(std::uint32_t id);

// "flips battery between off and on", from the key event's effect.
std::string describeEffect(const KeyEvent& event);

// A value a person typed for a variable, in its display unit (or with a unit
// suffix: "30inHg", "2121.98psf", "75%"), as the raw value the host keeps.
// Throws std::invalid_argument saying what is wrong.
double parseDisplayValue(const Variable& variable, std::string_view text);

// The raw value in display units: "30 inHg", "on", "113.40", "1200", "12.5 nm".
std::string formatDisplayValue(const Variable& variable, double raw);
// The same as a bare number in display units (for sliders and file names).
double toDisplay(const Variable& variable, double raw);
double fromDisplay(const Variable& variable, double display);

// The raw value as the host keeps it: "0x1340" for packed codes, the plain number otherwise.
std::string formatRawValue(std::uint32_t token, double raw);

// "364 battery", or "364" for a token the catalogue does not know.
std::string tokenName(std::uint32_t token);
// "66241 battery.toggle", or "66241".
std::string keyEventName(std::uint32_t id);

}  // namespace host
