// Small text helpers for messages and descriptions (no <format> in this toolchain).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

inline std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

inline std::string hexAddress(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// "+0xc8" or "-0x10": where a record lies relative to another.
inline std::string signedHex(std::int64_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "%c0x%llx", offset < 0 ? '-' : '+',
                  static_cast<unsigned long long>(offset < 0 ? -offset : offset));
    return text;
}

}  // namespace host
