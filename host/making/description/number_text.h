// Numbers as a description and its generated source write them: the shortest
// text that reads back as the same double, so 707.328 stays 707.328.
#pragma once

#include <charconv>
#include <string>

namespace host::making {

inline std::string shortNumber(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

}  // namespace host::making
