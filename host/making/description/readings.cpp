/*
 * Turns the keys of one table into a Reading and lists the readings an element holds. readReading
 * takes the keys, rules out combinations that contradict each other, and then fills the Reading by
 * itself for a ratio or through readLinear or readSteps. Variables go through variableToken, which
 * gives the same kind of token for a name and a number. A failed check does not return, so later
 * lines rely on the earlier checks having held.
 */
#include "host/making/description/readings.h"

#include "host/making/description/number_text.h"
#include "host/panel/catalogue.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host::making {
namespace {

// Each inner pair is a value and what it shows: [[0, 10], [100, 60]] gives fromLow 0, toLow 10,
// fromHigh 100 and toHigh 60.
void readLinear(const Keys& keys, const toml::node& node, Reading& reading) {
    const toml::array& pairs = keys.array(node, "linear", 2, 2);
    const toml::array& low = keys.array(pairs[0], "linear", 2, 2);
    const toml::array& high = keys.array(pairs[1], "linear", 2, 2);
    reading.way = Reading::Way::Linear;
    reading.fromLow = keys.number(low[0], "linear");
    reading.toLow = keys.number(low[1], "linear");
    reading.fromHigh = keys.number(high[0], "linear");
    reading.toHigh = keys.number(high[1], "linear");
    // A line through two points divides by the difference of their from values, so that must not
    // be zero. The first may be the larger, and both points may show the same.
    if (reading.fromHigh == reading.fromLow)
        keys.fail(node, "'linear' needs two different values, [[from, shows], [from, shows]]");
}

// Frame numbers count from 0, so 4 frames allow 0 to 3. With `frames` 0 the upper bound is -1 and
// every step is refused.
void readSteps(const Keys& keys, const toml::node& node, std::size_t frames, Reading& reading) {
    reading.way = Reading::Way::Steps;
    for (const toml::node& item : keys.array(node, "steps", 1, 64)) {
        const toml::array& pair = keys.array(item, "steps", 2, 2);
        const double value = keys.number(pair[0], "steps");
        const auto frame = std::uint32_t(keys.integer(pair[1], "steps", 0, std::int64_t(frames) - 1));
        // An equal value is refused as well as a smaller one: 10 after 10 fails. The first step
        // has nothing before it to compare with.
        if (!reading.steps.empty() && !(value > reading.steps.back().first))
            keys.fail(item, "the steps are out of order: their values must rise, and " + shortNumber(value) +
                                " follows " + shortNumber(reading.steps.back().first));
        reading.steps.emplace_back(value, frame);
    }
}

}  // namespace

// A token number is checked for range only, not against the catalogue; the range of 1 to kMaxU32
// keeps the cast from losing bits. A name must be in the catalogue, whose names are gathered only
// on failure, for the suggestion.
std::uint32_t variableToken(const Keys& keys, const toml::node& node, std::string_view key) {
    if (node.is_integer()) return std::uint32_t(keys.integer(node, key, 1, kMaxU32));
    const std::string name = keys.text(node, key);
    if (const Variable* variable = findVariable(name)) return variable->token;
    std::vector<std::string> names;
    for (const Variable& variable : variables()) names.emplace_back(variable.name);
    keys.fail(node, "no variable is called '" + printable(name) + "'" + didYouMean(name, names) +
                        "; give one the workbench does not know by its token number");
}

Reading readReading(Keys& keys, ReadingUse use, std::size_t frames) {
    const toml::node* variable = keys.take("variable");
    const toml::node* ratio = keys.take("ratio");
    const toml::node* linear = keys.take("linear");
    // For a needle or an axis the key is left untaken, so Keys::finish() reports it as unknown.
    const toml::node* steps = use == ReadingUse::Icon ? keys.take("steps") : nullptr;
    if (variable == nullptr && ratio == nullptr)
        keys.description().fail(keys.line(), keys.what() + " shows no variable: give 'variable' (a name or "
                                                            "token) or 'ratio' (two of them)");
    // Past this check exactly one of `variable` and `ratio` is non-null, which the dereferences
    // below depend on.
    if (variable != nullptr && ratio != nullptr) keys.fail(*ratio, "give 'variable' or 'ratio', not both");
    if (linear != nullptr && steps != nullptr) keys.fail(*steps, "give 'linear' or 'steps', not both");

    Reading reading;
    if (ratio != nullptr) {
        if (linear != nullptr || steps != nullptr)
            keys.fail(linear != nullptr ? *linear : *steps, "a ratio is shown as it is: no 'linear' or 'steps'");
        const toml::array& pair = keys.array(*ratio, "ratio", 2, 2);
        reading.way = Reading::Way::Ratio;
        reading.numerator = variableToken(keys, pair[0], "ratio");
        reading.denominator = variableToken(keys, pair[1], "ratio");
        reading.line = lineOf(*ratio);
        return reading;
    }
    // With neither `linear` nor `steps`, `way` keeps the value Reading starts with.
    reading.token = variableToken(keys, *variable, "variable");
    reading.line = lineOf(*variable);
    if (linear != nullptr) readLinear(keys, *linear, reading);
    if (steps != nullptr) readSteps(keys, *steps, frames, reading);
    return reading;
}

// The pointers lead into `element` itself, so they last only as long as it stays alive and in
// place. A strip gives its x axis before its y axis and leaves out one it lacks; a static element
// gives an empty list.
std::vector<const Reading*> readingsOf(const Element& element) {
    switch (element.kind) {
        case ElementKind::Icon:
        case ElementKind::Needle: return {&element.reading};
        case ElementKind::Strip: {
            std::vector<const Reading*> readings;
            if (element.xAxis) readings.push_back(&element.xAxis->reading);
            if (element.yAxis) readings.push_back(&element.yAxis->reading);
            return readings;
        }
        case ElementKind::Static: break;
    }
    return {};
}

}  // namespace host::making
