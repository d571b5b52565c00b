// The seven gauge routines of a radio gauge. Each hands its step to the host's
// element service; install and kill also hand over and take back the mouse
// list, which the version-610 header cannot name, and a gauge may add work
// after the element service of initialize and update.
#pragma once

#include <cstdint>

#include "frame/forwarding.h"
#include "frame/module.h"

template <auto& header, auto& mouseRects>
std::uint32_t GAUGE_CALL installWithMouseList(std::uint32_t hostValue) {
    services()->elementsInstall(*header.rootSlot, hostValue);
    // The host fills the root's hostImage while it installs the tree, so it
    // is read only now.
    const auto* root = reinterpret_cast<const StaticImageElement610*>(*header.rootSlot);
    services()->mouseListInstall(mouseRects, &header, root->hostImage + 4);
    return services()->mouseListInitialize(mouseRects, &header);
}

template <auto& header, auto& mouseRects>
std::uint32_t GAUGE_CALL killWithMouseList() {
    services()->mouseListRemove(mouseRects, &header);
    return services()->elementsKill(*header.rootSlot);
}

template <auto& header, void (*addition)()>
std::uint32_t GAUGE_CALL initializeThen() {
    const std::uint32_t result = services()->elementsInitialize(*header.rootSlot);
    addition();
    return result;
}

template <auto& header, void (*addition)()>
std::uint32_t GAUGE_CALL updateThen() {
    const std::uint32_t result = services()->elementsUpdate(*header.rootSlot);
    addition();
    return result;
}

inline void noAddition() {}

template <auto& header, auto& mouseRects, void (*afterInitialize)() = noAddition, void (*afterUpdate)() = noAddition>
constexpr GaugeRoutines radioRoutines() {
    return {forwardQuery<header>,
            installWithMouseList<header, mouseRects>,
            initializeThen<header, afterInitialize>,
            updateThen<header, afterUpdate>,
            forwardGenerate<header>,
            forwardDraw<header>,
            killWithMouseList<header, mouseRects>};
}
