// The fuel quantity dials, one row per plug-in. Each keeps free-standing
// variables (a prefix of the tank tokens) and shows numerator / denominator.
// The plate legend (LEFT TANK, RIGHT TANK) is in each gauge's own art.
#pragma once

#include <cstdint>
#include <span>

struct FuelMember {
    const char* name;
    std::uint32_t plateBitmapId;
    std::span<const std::uint32_t> variables;  // refreshed in this order
    std::uint32_t numerator, denominator;
};

constexpr std::uint32_t kTankTokens[] = {304, 292, 303, 298, 305, 290};

constexpr FuelMember kFuelGauges[] = {
    {.name = "PropOSKLeftFuel", .plateBitmapId = 0x100, .variables = std::span(kTankTokens).first(2),
     .numerator = 304, .denominator = 292},
    {.name = "PropOSKRightFuel", .plateBitmapId = 0x1200, .variables = std::span(kTankTokens).first(4),
     .numerator = 303, .denominator = 298},
    {.name = "PropOSKLeftFuelVX", .plateBitmapId = 0x1300, .variables = std::span(kTankTokens).first(6),
     .numerator = 305, .denominator = 290},
    {.name = "PropOSKRightFuelVX", .plateBitmapId = 0x1200, .variables = std::span(kTankTokens).first(6),
     .numerator = 305, .denominator = 290},
};
