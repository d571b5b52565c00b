// Number conversions whose result the gauges rely on for every input.
#pragma once

#include <cstdint>

// Truncates toward zero. NaN and values outside the int32 range give INT32_MIN,
// the x86 "integer indefinite" result, instead of undefined behaviour.
constexpr std::int32_t truncateToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
    return INT32_MIN;
}
