/*
 * Remembers for each thread which gauge's code is running, so that services called without a gauge
 * argument can find theirs. Scopes nest: each restores the gauge that was active before it.
 */
#include "host/execution/gauge_scope.h"

#include <cstdio>
#include <cstdlib>

#include "host/execution/containment.h"

namespace host {
namespace {

thread_local LoadedGauge* activeGauge = nullptr;

}  // namespace

GaugeScope::GaugeScope(LoadedGauge& gauge) : previous_(activeGauge) { activeGauge = &gauge; }

GaugeScope::~GaugeScope() { activeGauge = previous_; }

LoadedGauge& GaugeScope::active() {
    endIfOverdue();
    if (activeGauge == nullptr) {
        std::fputs("panelhost: gauge code called the host outside a gauge call\n", stderr);
        std::abort();
    }
    return *activeGauge;
}

}  // namespace host
