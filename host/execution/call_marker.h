// The runner's side of the call mark (host/runner/call_mark.h): every call into
// gauge code is marked in the page the workbench shares with the runner.
#pragma once

#include <cstdint>

#include "host/runner/call_mark.h"

namespace host {

// The page the runner was handed (nothing marked when it has none).
void useCallMarkPage(CallMark* page);
// The gauge whose calls are marked from now on.
void markGauge(std::uint32_t gauge);
// Held around every call into gauge code; calls nest (gauge code calls the
// host, which calls gauge code), and the page names the innermost.
class MarkedCall {
public:
    MarkedCall(const char* kind, std::uint32_t function);
    ~MarkedCall();
    MarkedCall(const MarkedCall&) = delete;
    MarkedCall& operator=(const MarkedCall&) = delete;
};

}  // namespace host
