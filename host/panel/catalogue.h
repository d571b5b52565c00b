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
    Number,     // display = raw × scale.display / scale.raw
    Switch,     // 0 off, anything else on
    Frequency,  // NAV2: packed decimal without the hundreds digit, 0x1340 = 113.40
    Squawk,     // transponder: four packed digits 0 to 7, 0x1200 = 1200
};

enum class Power { None, Battery, Avionics };  // what a key event's answer needs, where the panel has the switch

// `raw` host units make `display` display units: gear legs keep 16383 for 100 %.
// Two whole numbers, so that the ends of a range convert exactly.
struct Scale {
    double raw = 1, display = 1;
};

struct Variable {
    std::uint32_t token;
    std::string_view name;
    std::string_view description;
    Format format = Format::Number;
    std::string_view unit = {};     // display unit
    std::string_view rawUnit = {};  // the host's unit, where it differs
    Scale scale = {};
    bool whole = false;             // the host keeps whole numbers: a display value rounds to the nearest
    double low = 0, high = 1;       // what the aircraft shows, in display units
    std::uint32_t capacity = 0;     // a quantity also given in percent of this variable (a tank's capacity)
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
const KeyEvent* findKeyEvent(std::string_view name);

// "sets flaps to the next higher setting of 0, 20, 30, 40, 50", from the key event's effect.
std::string describeEffect(const KeyEvent& event);

// A value a person typed, as the host keeps it.
struct ParsedValue {
    double raw = 0;
    std::uint32_t shareOf = 0;           // when set, `raw` is a fraction of that variable's value ("50%" of a tank)
    std::optional<std::string> warning = {};  // the value lies outside the variable's range, which it names
};

// A value in the variable's display unit, optionally written with it ("30",
// "30inHg", "30 inHg"), in its raw unit ("2121.98psf"), or for a tank in percent
// of its capacity ("50%"). Display values land on the host's grain (whole gear
// positions, packed radio codes), and the range is checked on the value as
// landed. Throws std::invalid_argument saying what the variable takes, for a
// value its form cannot hold (a NAV2 fraction between the 50 kHz steps, a
// squawk digit 8).
ParsedValue parseDisplayValue(const Variable& variable, std::string_view text);

// The raw value in display units: "30 inHg", "on", "113.40 MHz", "1200", "12.5 nm".
std::string formatDisplayValue(const Variable& variable, double raw);
// The same as a bare number in display units (for sliders and file names).
double toDisplay(const Variable& variable, double raw);
// "10 to 70 inHg", "108.00 to 117.95 MHz", "0000 to 7777", "off or on".
std::string rangeText(const Variable& variable);

// The raw value as the host keeps it: "0x1340" for packed codes, the plain number otherwise.
std::string formatRawValue(std::uint32_t token, double raw);

// "364 battery", or "364" for a token the catalogue does not know.
std::string tokenName(std::uint32_t token);
// "66241 battery.toggle", or "66241".
std::string keyEventName(std::uint32_t id);

}  // namespace host
