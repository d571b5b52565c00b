// Gauge routines that hand each lifecycle step to the host's element-tree
// service of the same step. The root is read from rootSlot at every call.
#pragma once

#include <cstdint>

#include "frame/module.h"

template <auto& header>
std::uint32_t GAUGE_CALL forwardQuery() { return services()->elementsQuery(*header.rootSlot); }

template <auto& header>
std::uint32_t GAUGE_CALL forwardInstall(std::uint32_t hostValue) {
    return services()->elementsInstall(*header.rootSlot, hostValue);
}

template <auto& header>
std::uint32_t GAUGE_CALL forwardInitialize() { return services()->elementsInitialize(*header.rootSlot); }

template <auto& header>
std::uint32_t GAUGE_CALL forwardUpdate() { return services()->elementsUpdate(*header.rootSlot); }

template <auto& header>
std::uint32_t GAUGE_CALL forwardGenerate(std::uint32_t hostValue) {
    return services()->elementsGenerate(*header.rootSlot, hostValue);
}

template <auto& header>
std::uint32_t GAUGE_CALL forwardDraw() { return services()->elementsDraw(*header.rootSlot); }

template <auto& header>
std::uint32_t GAUGE_CALL forwardKill() { return services()->elementsKill(*header.rootSlot); }

// All seven slots forwarding and nothing more.
template <auto& header>
constexpr GaugeRoutines forwardingRoutines() {
    return {forwardQuery<header>,  forwardInstall<header>,  forwardInitialize<header>, forwardUpdate<header>,
            forwardGenerate<header>, forwardDraw<header>, forwardKill<header>};
}
