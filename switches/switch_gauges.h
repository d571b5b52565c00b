// The five first-generation switches: what sets one apart from another. Each
// plate has its own art; the battery and avionics levers are 80 x 135, the
// three light levers 68 x 132.
#pragma once

#include <cstddef>
#include <cstdint>

struct ClickBox {
    std::int32_t x, y, width, height;
};

struct SwitchGauge {
    const char* name;
    std::int32_t leverX, leverY;
    std::uint32_t token;     // the switch's position, 0 off, 1 on
    std::uint32_t keyEvent;  // toggles the switch's function
    ClickBox clickBox;
};

inline constexpr SwitchGauge kSwitchGauges[] = {
    {.name = "qelt_bat_mstr", .leverX = 0, .leverY = 1, .token = 364, .keyEvent = 66241, .clickBox = {3, 2, 73, 128}},
    {.name = "qelt_avi_mstr", .leverX = 0, .leverY = 1, .token = 773, .keyEvent = 66293, .clickBox = {3, 1, 74, 132}},
    {.name = "qelt_bcn_lgt", .leverX = 0, .leverY = 1, .token = 368, .keyEvent = 66239, .clickBox = {3, 2, 61, 127}},
    {.name = "qelt_lnd_lgt", .leverX = 0, .leverY = 1, .token = 14, .keyEvent = 65751, .clickBox = {1, 1, 63, 125}},
    {.name = "qelt_nav_lgt", .leverX = 0, .leverY = 0, .token = 619, .keyEvent = 66379, .clickBox = {2, 1, 62, 127}},
};
