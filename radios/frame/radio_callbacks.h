// The element callback and mouse handler shapes the radio gauges share.
// Radio callbacks get the ModuleVar their field follows; radio handlers read
// neither argument and return 1.
#pragma once

#include <cstdint>

#include "frame/module.h"
#include "radios/frame/packed_decimal.h"

// A fixed axis position.
template <double value>
double GAUGE_CALL ConstantCallback(ModuleVar*) {
    return value;
}

// A knob shows its own click count (0 to 11), not the variable it binds.
template <std::int32_t& counter>
double GAUGE_CALL KnobFrameCallback(ModuleVar*) {
    return counter;
}

// One digit group of the packed-decimal variable.
template <std::uint32_t DigitGroups::*group>
double GAUGE_CALL DigitGroupCallback(ModuleVar* variable) {
    return splitPacked(packedValue(*variable)).*group;
}

// The key event goes out first; the knob turns whatever the host does with it.
template <std::uint32_t keyEvent, std::uint32_t value, std::int32_t& counter>
std::int32_t GAUGE_CALL KnobIncrementHandler(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(keyEvent, value);
    ++counter;
    if (counter == 12) counter = 0;
    return 1;
}

template <std::uint32_t keyEvent, std::uint32_t value, std::int32_t& counter>
std::int32_t GAUGE_CALL KnobDecrementHandler(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(keyEvent, value);
    --counter;
    if (counter == -1) counter = 11;
    return 1;
}

// A lever that is state of the module itself: 0 or 1, no key event.
template <std::int32_t& flag>
double GAUGE_CALL FlagCallback(ModuleVar*) {
    return flag;
}

template <std::int32_t& flag>
std::int32_t GAUGE_CALL FlagToggleHandler(MouseRect*, std::uint32_t) {
    flag = flag == 0 ? 1 : 0;
    return 1;
}
