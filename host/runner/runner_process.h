// One runner process as the workbench holds it: started inside its sandbox,
// sent requests, watched while it answers. Nothing the runner holds is believed
// about time or resources: the workbench keeps its own clock for each request
// and reads what the process uses from the kernel. A request not answered
// within the watchdog's time and a fixed grace, whatever its gauge code does
// (signals blocked, the call mark written over, a reply begun and never
// finished), and a runner over one of its limits, are killed with their whole
// process group and namespace.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/runner/call_mark.h"
#include "host/runner/sandbox.h"
#include "host/runner/wire.h"

namespace host {

// What a runner may use.
struct RunnerLimits {
    std::chrono::milliseconds watchdog{2000};  // one call into gauge code, as the runner's own watchdog cuts it
    std::uint64_t memory = std::uint64_t(512) << 20;  // the runner's address space, gauges and all (--gauge-memory)
    unsigned threads = 16;                            // threads of the runner's process, its own among them
};

// Beyond the watchdog's time, a request is given this long before its runner is killed.
inline constexpr std::chrono::seconds kRequestGrace{2};

// What the call mark says when a runner ended: whose code ran last, and in which call.
struct CallClaim {
    std::uint32_t gauge = 0;
    bool inCall = false;
    std::string kind;  // escaped
    std::uint32_t function = 0;
};

class RunnerProcess {
public:
    // Throws std::runtime_error when the process cannot be started.
    RunnerProcess(const RunnerLaunch& launch, const RunnerLimits& limits);
    ~RunnerProcess();
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    // Sends a request, which starts its clock; false when the runner has ended.
    bool send(const std::string& message);
    // Waits for the reply; nothing when the runner ended, overran the request's
    // time or a limit (it is then killed), or replied with a malformed stream.
    // ended() then says what happened.
    std::optional<std::string> reply();
    std::optional<std::string> request(const std::string& message) {
        return send(message) ? reply() : std::nullopt;
    }

    bool running() const { return ended_.empty(); }
    // The most memory the process and those it started (the sandbox's, qemu's) have held at once, each.
    std::uint64_t peakMemory() const;
    const std::string& ended() const { return ended_; }
    CallClaim claim() const;

private:
    void end(const std::string& why);
    void reap(bool kill);
    void readErrors();
    // Ends the runner when it holds more threads or has used more processor time than its limits allow.
    void checkUse(std::chrono::steady_clock::time_point now);
    pid_t watchedPid();

    pid_t pid_ = -1;
    pid_t watched_ = -1;      // the runner program's own process, inside the sandbox's
    int socket_ = -1;
    int errors_ = -1;         // the runner's standard error: said when it cannot even start
    std::string errorTail_;   // its last lines
    bool answered_ = false;
    CallMark* mark_ = nullptr;
    bool sandboxed_ = false;
    RunnerLimits limits_;
    MessageBuffer incoming_;
    std::string ended_;

    // The request under way, by the workbench's clock.
    std::optional<std::chrono::steady_clock::time_point> sentAt_;
    // Processor time since the last check, against the time the runner spent answering.
    std::chrono::steady_clock::time_point checkedAt_;
    std::uint64_t cpuAtCheck_ = 0;  // clock ticks of the kernel's
    std::chrono::steady_clock::duration answering_{};
    unsigned repliesSinceCheck_ = 0;
    bool measuring_ = false;
};

// How runners are started here: the runner program beside panelhost, under
// qemu-i386 where the kernel cannot run it (PANELHOST_EMULATOR names the
// emulator and its options instead). Found once.
RunnerLaunch runnerLaunch();

// Every runner's wait ends within a moment, and no runner is started again: the
// command is being stopped (Ctrl-C). Safe to call from any thread.
void interruptRunners();
bool runnersInterrupted();

}  // namespace host
