/*
 * Checks the names that elements bring into the generated source and derives further names from
 * them. recordNameProblem judges one name alone and returns its complaint as text, while
 * checkNames compares all elements of a description and fails at a repeat. The derived names are
 * built by plain joining with no check of their own, so they count on element names having passed
 * both.
 */
#include "host/making/description/names.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "host/reader/text.h"

namespace host::making {
namespace {

// The message in recordNameProblem spells this limit out as 40, so the two must change together.
constexpr std::size_t kMaxName = 40;

// C++'s own words, and the lower-case names the generated source and the
// runtime's headers use beside the elements'.
constexpr std::string_view kKeptNames[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires", "return", "short",
    "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
    "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual",
    "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    "gauge", "scale", "linkage", "services", "std", "offsetof"};

bool isNeedle(const Element& element) { return element.kind == ElementKind::Needle; }

}  // namespace

// The name is quoted through printable() because it may hold any bytes at this point.
std::string recordNameProblem(std::string_view name) {
    const std::string shown = "'" + printable(name) + "' is not an element name: ";
    const auto allowed = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    // The empty test must come first, since name[0] is read after it. A double underscore is
    // refused because C++ reserves such names anywhere in a program; `oil_temp` passes,
    // `oil__temp` does not.
    if (name.empty() || name.size() > kMaxName || !(name[0] >= 'a' && name[0] <= 'z') ||
        !std::ranges::all_of(name, allowed) || name.find("__") != std::string_view::npos)
        return shown + "use up to 40 lower-case letters, digits and single underscores, starting with a letter";
    // List entries match only as whole names: `scale` is refused, `scales` is not. The suffix test
    // also catches names outside the list, such as `speed_t`.
    if (std::ranges::find(kKeptNames, name) != std::end(kKeptNames) || name.ends_with("_t"))
        return shown + "C++ or the gauge runtime keeps it for itself";
    return {};
}

// The names made from an element's carry an upper-case letter, which no
// element's own name has: only two elements can share a name.
void checkNames(const Description& description) {
    std::set<std::string> given;
    for (const Element& element : description.elements)
        if (!given.insert(element.name).second)
            description.fail(element.line, "another element is called '" + element.name + "' already");
}

// The needles are counted on each call, so adding a second one renames the first one's table:
// `fuel` alone gets `scale`, but beside `oil` it gets `fuelScale`. The plain form cannot meet an
// element's name because recordNameProblem refuses `scale`.
std::string scaleName(const Description& description, const Element& needle) {
    return std::ranges::count_if(description.elements, isNeedle) == 1 ? "scale" : needle.name + "Scale";
}

// The axis goes in as given: `fuel` with no axis makes `fuelValue`, with "X" it makes
// `fuelXValue`.
std::string valueName(const Element& element, std::string_view axis) {
    return element.name + std::string(axis) + "Value";
}

std::string failuresName(const Element& element) { return element.name + "Failures"; }

}  // namespace host::making
