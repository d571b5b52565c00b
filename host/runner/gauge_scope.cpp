/*
 * Keeps one process-wide pointer to the gauge whose code is running and swaps the x87 control word
 * for the same span; the destructor puts both back.
 */
#include "host/runner/gauge_scope.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

LoadedGauge* activePanel = nullptr;

std::uint16_t fpuControl() {
    std::uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    return control;
}

void setFpuControl(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }

}  // namespace

// Remembering the previous gauge lets scopes nest when the host calls gauge code from within a
// service.
GaugeScope::GaugeScope(LoadedGauge& gauge) : previous_(activePanel), savedControl_(fpuControl()) {
    activePanel = &gauge;
    setFpuControl(kWindowsFpuControl);
}

GaugeScope::~GaugeScope() {
    setFpuControl(savedControl_);
    activePanel = previous_;
}

LoadedGauge& GaugeScope::active() {
    if (activePanel == nullptr) {
        std::fputs("panelhost: gauge code called the host outside a gauge call\n", stderr);
        std::abort();
    }
    return *activePanel;
}

}  // namespace host
