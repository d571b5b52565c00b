// The code every first-generation switch carries. Its gauge routines hand each
// step straight to the host (frame/forwarding.h), its GaugeCallback only keeps
// the once-only flag (FirstDrawCallback), its lever shows the bound variable
// (BoundValueCallback), and a click sends the switch's key event.
#pragma once

#include <cstdint>

#include "frame/forwarding.h"
#include "frame/module.h"
#include "instruments/runtime/gauge_callbacks.h"

// The host toggles the function in answer to the key event and the lever
// follows its variable, so the click itself reads nothing and changes nothing.
template <std::uint32_t keyEvent>
std::int32_t GAUGE_CALL SwitchHandler(MouseRect*, std::uint32_t) {
    services()->sendKeyEvent(keyEvent, 0);
    return 0;
}
