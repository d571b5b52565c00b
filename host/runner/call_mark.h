// Which gauge a runner is calling, in a page of memory the workbench shares with
// it: when the runner dies, exits or hangs, the page still says whose code was
// running and in which call. Gauge code runs in that process and could write the
// page, so the workbench takes what it finds there as a claim to check (the
// gauge must be one it gave the runner) and shows the text escaped.
#pragma once

#include <atomic>
#include <cstdint>

namespace host {

struct CallMark {
    std::atomic<std::uint32_t> serial;  // moves at every start and end of a call into gauge code
    std::atomic<std::uint32_t> inCall;  // 1 while gauge code runs
    std::atomic<std::uint32_t> gauge;   // the workbench's number for the gauge called last
    std::uint32_t function;             // image offset of the function called
    char kind[48];                      // "needle update callback", ...
};

}  // namespace host
