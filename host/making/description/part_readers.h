// The parts of a description, each TOML table read by a reader of its own.
#pragma once

#include <cstddef>

#include "host/making/description/description.h"
#include "host/making/description/toml_keys.h"

namespace host::making {

inline constexpr std::int64_t kMaxSide = 16383;  // pixels, as far as the workbench draws

Element readFace(Description& description, const toml::table& table);
// The element at `index` among the elements (0 is the first after the face).
Element readElement(Description& description, const toml::table& table, std::size_t index);
Area readArea(Description& description, const toml::table& table, std::size_t index);

}  // namespace host::making
