// Designs built once per member: the build names the gauge it is making
// (GAUGE_NAME, set by add_gauge), and the plug-in is made of that member's row.
#pragma once

#include <string_view>

// Not constexpr: reaching it stops the build with its name in the message.
void noMemberHasTheGaugeName();

template <auto& table>
consteval const auto& memberNamed(std::string_view name) {
    for (const auto& member : table)
        if (name == member.name) return member;
    noMemberHasTheGaugeName();
    return table[0];
}
