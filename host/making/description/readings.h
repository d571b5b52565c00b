// How an element's value is read from the host's variables: the variable as it
// is, a straight line through two points, steps from values to frames, or the
// ratio of two free-standing variables.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/making/description/description.h"
#include "host/making/description/toml_keys.h"

namespace host::making {

enum class ReadingUse { Icon, Needle, Axis };

// From the keys 'variable' or 'ratio', with 'linear', or 'steps' for an icon of `frames` frames.
Reading readReading(Keys& keys, ReadingUse use, std::size_t frames = 0);

// A variable by the catalogue's name or by token number.
std::uint32_t variableToken(const Keys& keys, const toml::node& node, std::string_view key);

// The readings an element has: an icon's or needle's one, a strip's one per axis.
std::vector<const Reading*> readingsOf(const Element& element);

}  // namespace host::making
