// Calling into gauge code without letting it take the host down.
//
// Gauge code runs in the host's address space, so every call into it goes
// through one door: the target is checked to be code of its module; the call
// runs on a stack of its own (16 MiB of inaccessible room on either side), with
// the registers the host holds cleared and the FPU set as Windows starts a
// process; and a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, a breakpoint) or a
// hang (the watchdog) in the gauge jumps back to the door, where it becomes a
// GaugeFault naming the module, the kind of call, its image offset and what
// happened. The host's own checks on what gauge code hands it end the call the
// same way (faultFromHost). Calls may nest: gauge code calls a host service,
// which calls gauge code again; a fault at any depth ends the outermost call.
//
// Whatever gauge code leaves behind, host code runs as the host left it: on the
// host's own stack (nothing of the host's is left on the gauge's), with the
// host's flags and FPU and SSE control, and with the C library's words for the
// thread put back. What the door cannot stop is gauge code writing through a
// wild address into host memory, or making system calls of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "host/runner/gauge_fault.h"

namespace host {

class MappedImage;

// Windows starts every process with 53-bit precision, round to nearest, all
// exceptions masked; gauge arithmetic must round as it does there.
constexpr std::uint16_t kWindowsFpuControl = 0x027f;

struct GaugeCall {
    const char* kind;  // "needle update callback", "update routine", "library entry", ...
    std::uint32_t function = 0;
    std::uint32_t args[3] = {};
    int argCount = 0;
    bool returnsDouble = false;
};

struct CallResult {
    std::uint32_t value = 0;  // eax
    double real = 0;          // st(0), for calls that return a double
};

// Calls `call.function`, which must be code of `module`. Throws GaugeFault.
CallResult callGauge(const MappedImage& module, const GaugeCall& call);

// Ends the gauge call in progress with this fault, from host code that gauge
// code has called (a service, a stand-in). Only valid inside a gauge call.
[[noreturn]] void faultFromHost(const std::string& what);

// Runs the host's side of a call from gauge code (a service, a stand-in) on
// the host's own stack: what host code leaves on its stack (addresses in its
// heap, return addresses into its code) is then never where gauge code can
// read it or return into it. Calls `work` directly outside a gauge call.
void runOnHostStack(void (*body)(void*), void* context);
template <typename Work>
void onHostStack(Work&& work) {
    runOnHostStack([](void* context) { (*static_cast<std::remove_reference_t<Work>*>(context))(); }, &work);
}

// Host code that gauge code calls passes here first: a call the watchdog found
// overdue while it ran host code (a gauge looping on a service) ends here as a
// hang, rather than when the watchdog next happens to catch it in its own code.
void endIfOverdue();

// How long one call may run before the watchdog ends it (2 s unless changed).
void setWatchdogLimit(std::chrono::milliseconds limit);
// Whether the watchdog looks: a runner waiting for its next request calls no gauge code, and its
// watchdog then sleeps rather than wake fifty times a second.
void watchdogWatching(bool watching);

// Mapped images announce their code so the watchdog cuts a hang only there.
void registerGaugeCode(std::uint32_t base, std::uint32_t size);
void forgetGaugeCode(std::uint32_t base);

}  // namespace host
