// The lever switches: a two-position lever that shows one host variable and
// sends one key event when clicked. What sets one member apart from another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

struct ClickArea {
    std::int32_t x, y, width, height;
    std::int32_t cursor;
};

struct LeverSwitch {
    const char* name;
    std::uint32_t token;  // the lever's frame: 0 or 1
    const char* tooltip;
    ClickArea areas[2];  // upper and lower half, or one area and an empty one
    std::uint32_t keyEvent;
};

// Frame pictures (art only): light deploy and refuelling boom show the lever up
// at 0 and down at 1; taxi and panel light show it down at 0 and up at 1.
inline constexpr LeverSwitch kLeverSwitches[] = {
    {.name = "vorn_light_deploy", .token = 903, .tooltip = "LANDING LIGHT RETRACT",
     .areas = {{2, 1, 64, 64, 1}, {0, 70, 63, 54, 2}}, .keyEvent = 66482},
    {.name = "vorn_taxi_light", .token = 369, .tooltip = "TAXI LIGHT", .areas = {{3, 2, 58, 117, 5}},
     .keyEvent = 66240},
    {.name = "vorn_panel_light", .token = 10, .tooltip = "PANEL LIGHTS",
     .areas = {{2, 3, 63, 59, 1}, {2, 84, 63, 38, 2}}, .keyEvent = 65750},
    {.name = "vorn_refuel_boom", .token = 869, .tooltip = "REFUELING BOOM", .areas = {{1, 2, 63, 119, 5}},
     .keyEvent = 66391},
};

constexpr std::size_t areaCount(const LeverSwitch& member) { return member.areas[1].width != 0 ? 2 : 1; }
