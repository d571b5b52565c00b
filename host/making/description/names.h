// The names the generated source gives its records and callbacks: an element's
// own name, and names made from it. They are C++ names in the plug-in's
// source, so an element's name keeps to lower-case letters, digits and
// underscores and leaves alone what C++ and the gauge runtime keep.
#pragma once

#include <string>
#include <string_view>

#include "host/making/description/description.h"

namespace host::making {

// Why `name` cannot name an element, or empty when it can.
std::string recordNameProblem(std::string_view name);

// Two elements of one name are an error at the second one's line.
void checkNames(const Description& description);

// A needle's scale table: `scale` for a gauge's only needle, else <needle>Scale.
std::string scaleName(const Description& description, const Element& needle);
// The callback that turns an element's variable into what it shows: <element>Value,
// for a strip <element>XValue and <element>YValue.
std::string valueName(const Element& element, std::string_view axis = "");
// An element's failure list, where it has one: <element>Failures.
std::string failuresName(const Element& element);

}  // namespace host::making
