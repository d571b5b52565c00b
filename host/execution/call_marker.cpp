#include "host/execution/call_marker.h"

#include <cstdio>

namespace host {
namespace {

CallMark* page = nullptr;
int depth = 0;  // calls into gauge code under way on the runner's one gauge thread

}  // namespace

void useCallMarkPage(CallMark* shared) { page = shared; }

void markGauge(std::uint32_t gauge) {
    if (page != nullptr) page->gauge = gauge;
}

MarkedCall::MarkedCall(const char* kind, std::uint32_t function) {
    ++depth;
    if (page == nullptr) return;
    std::snprintf(page->kind, sizeof page->kind, "%s", kind);
    page->function = function;
    page->inCall = 1;
    ++page->serial;
}

MarkedCall::~MarkedCall() {
    --depth;
    if (page == nullptr) return;
    page->inCall = depth > 0 ? 1 : 0;
    ++page->serial;
}

}  // namespace host
