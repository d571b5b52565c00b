// Small text helpers for messages and descriptions (no <format> in this toolchain).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// File extensions and names compared without regard to case.
inline std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

inline std::string hexAddress(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// "+0xc8" or "-0x10": where a record lies relative to another.
inline std::string signedHex(std::int64_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "%c0x%llx", offset < 0 ? '-' : '+',
                  static_cast<unsigned long long>(offset < 0 ? -offset : offset));
    return text;
}

// Names as Windows compares them: case ignored (ASCII).
inline std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

inline bool sameNoCase(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

// Text from a file, escaped so a crafted name cannot garble or split a one-line message.
inline std::string printable(std::string_view text, std::size_t maxShown = 64) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string shown;
    for (const char c : text.substr(0, maxShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 0xf];
        }
    }
    if (text.size() > maxShown) shown += "...";
    return shown;
}

}  // namespace host
