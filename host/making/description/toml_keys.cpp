/*
 * Gives checked access to one TOML table and remembers which keys were asked for. take() and
 * need() record a key and hand out its node, the typed readers check that node and convert it, and
 * finish() compares the table with the record. finish() therefore belongs after the last take() or
 * need(), or it would report keys still to be read. Every failed check ends in a fail() that does
 * not return, so the conversions after it need no fallback.
 */
#include "host/making/description/toml_keys.h"

#include <algorithm>
#include <cmath>

#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host::making {
namespace {

// The phrases are worded to follow "not " in the messages below. The default covers TOML's
// separate date, time and date-time types.
std::string typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "text";
        case toml::node_type::integer: return "a whole number";
        case toml::node_type::floating_point: return "a number with a fraction";
        case toml::node_type::boolean: return "true or false";
        case toml::node_type::array: return "a list";
        case toml::node_type::table: return "a table";
        default: return "a date or time";
    }
}

std::string quoted(std::string_view key) { return "'" + printable(key) + "'"; }

}  // namespace

int lineOf(const toml::node& node) { return int(node.source().begin.line); }

// The description and the table are held by reference and must outlive this object; only `what` is
// kept as its own string.
Keys::Keys(const Description& description, const toml::table& table, std::string what)
    : description_(description), table_(table), what_(std::move(what)) {}

// The key is recorded even when the table lacks it, which does no harm because finish() walks only
// the keys present. The node returned still belongs to the table.
const toml::node* Keys::take(std::string_view key) {
    taken_.emplace_back(key);
    return table_.get(key);
}

const toml::node& Keys::need(std::string_view key) {
    const toml::node* node = take(key);
    // A missing key has no node to point at, so the error takes the table's line.
    if (node == nullptr) description_.fail(line(), what_ + " has no " + quoted(key));
    return *node;
}

// `known` serves only the suggestion: a key listed there but never taken is still an error. The
// first leftover ends the walk, and toml++ keeps tables sorted by key, so that need not be the
// first one in the text.
void Keys::finish(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, node] : table_) {
        if (std::ranges::find(taken_, key.str()) != taken_.end()) continue;
        const std::vector<std::string> names(known.begin(), known.end());
        description_.fail(int(key.source().begin.line),
                          quoted(key.str()) + " is not a key of " + what_ + didYouMean(key.str(), names));
    }
}

std::string Keys::text(const toml::node& node, std::string_view key) const {
    if (!node.is_string()) fail(node, quoted(key) + " must be text in quotes, not " + typeName(node));
    return node.as_string()->get();
}

std::string Keys::plainText(const toml::node& node, std::string_view key) const {
    const std::string value = text(node, key);
    // The range runs from space to tilde. Bytes of 0x80 and above fail whether char is signed or
    // not: as negative numbers they miss the lower bound, as positive ones the upper.
    const bool plain = std::ranges::all_of(value, [](char c) { return c >= 0x20 && c < 0x7f; });
    if (value.empty() || value.size() > 200 || !plain)
        fail(node, quoted(key) + " must be 1 to 200 printable ASCII characters");
    return value;
}

bool Keys::boolean(const toml::node& node, std::string_view key) const {
    if (!node.is_boolean()) fail(node, quoted(key) + " must be true or false, not " + typeName(node));
    return node.as_boolean()->get();
}

// Both bounds are allowed values. Callers that narrow the result to 32 bits rely on the bounds
// they pass here.
std::int64_t Keys::integer(const toml::node& node, std::string_view key, std::int64_t low, std::int64_t high) const {
    if (!node.is_integer()) fail(node, quoted(key) + " must be a whole number, not " + typeName(node));
    const std::int64_t value = node.as_integer()->get();
    if (value < low || value > high)
        fail(node, quoted(key) + " must be " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
                       std::to_string(value));
    return value;
}

double Keys::number(const toml::node& node, std::string_view key) const {
    // Whole numbers are accepted too, so 5 reads as 5.0; beyond 2^53 the conversion may round.
    if (node.is_integer()) return double(node.as_integer()->get());
    if (!node.is_floating_point()) fail(node, quoted(key) + " must be a number, not " + typeName(node));
    // TOML can write inf and nan as numbers, so the type check alone would let them through.
    if (const double value = node.as_floating_point()->get(); !std::isfinite(value))
        fail(node, quoted(key) + " must be a finite number, not " + (std::isnan(value) ? "nan" : "infinity"));
    return node.as_floating_point()->get();
}

// Only the count is checked, with both limits allowed; the items' types are left to the caller.
// Equal limits shorten the message, "2 items" rather than "2 to 2 items".
const toml::array& Keys::array(const toml::node& node, std::string_view key, std::size_t low,
                               std::size_t high) const {
    if (!node.is_array()) fail(node, quoted(key) + " must be a list in brackets, not " + typeName(node));
    const toml::array& items = *node.as_array();
    if (items.size() < low || items.size() > high) {
        const std::string count = low == high ? std::to_string(low) : std::to_string(low) + " to " +
                                                                          std::to_string(high);
        fail(node, quoted(key) + " must list " + count + " items, not " + std::to_string(items.size()));
    }
    return items;
}

const toml::table& Keys::table(const toml::node& node, std::string_view key) const {
    if (!node.is_table()) fail(node, quoted(key) + " must be a table, not " + typeName(node));
    return *node.as_table();
}

// The cast keeps the value only if `low` and `high` themselves fit in 32 signed bits, so a bound
// such as kMaxU32 must not be passed here. A bad item is reported at its own line, under the key
// of the whole list.
std::vector<std::int32_t> Keys::integers(const toml::node& node, std::string_view key, std::size_t count,
                                         std::int64_t low, std::int64_t high) const {
    std::vector<std::int32_t> values;
    for (const toml::node& item : array(node, key, count, count))
        values.push_back(std::int32_t(integer(item, key, low, high)));
    return values;
}

}  // namespace host::making
