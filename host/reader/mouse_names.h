// Names for a mouse area's numbers, for people: the cursor shape by what the
// gauges put it on, and the flag bits by their numbers (they have no names of
// their own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// "increment", "decrement", "switch", "none", or "cursor 7" for a number no gauge uses.
std::string cursorName(std::int32_t cursor);

// The bits set, highest first: 0x20200000 is {"bit 29", "bit 21"}.
std::vector<std::string> mouseFlagNames(std::uint32_t flags);

}  // namespace host
