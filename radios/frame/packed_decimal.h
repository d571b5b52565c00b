// Packed-decimal radio variables: one decimal digit per 4-bit group, read as a
// u32 from the first 4 bytes of the variable's value.
#pragma once

#include <cstdint>

#include "frame/records.h"

inline std::uint32_t packedValue(const ModuleVar& variable) {
    std::uint32_t value;
    __builtin_memcpy(&value, &variable.value, sizeof value);
    return value;
}

// The first group keeps every bit from bit 12 up, so a value above 0xFFFF
// shows as a first group of 16 or more.
struct DigitGroups {
    std::uint32_t g1, g2, g3, g4;
};

constexpr DigitGroups splitPacked(std::uint32_t v) {
    const std::uint32_t g1 = v >> 12;
    const std::uint32_t g2 = (v - g1 * 4096) >> 8;
    const std::uint32_t g3 = (v - g1 * 4096 - g2 * 256) >> 4;
    const std::uint32_t g4 = v - g1 * 4096 - g2 * 256 - g3 * 16;
    return {g1, g2, g3, g4};
}

