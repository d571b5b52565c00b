// One runner process as the workbench holds it: started inside its sandbox,
// sent requests, watched while it answers. A runner whose gauge code stops
// answering its own watchdog (signals blocked, a sleep in a system call, a
// corrupted runner) is killed once the call has overrun the limit by a grace.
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
    RunnerProcess(const RunnerLaunch& launch, std::chrono::milliseconds watchdog);
    ~RunnerProcess();
    RunnerProcess(const RunnerProcess&) = delete;
    RunnerProcess& operator=(const RunnerProcess&) = delete;

    // Sends a request; false when the runner has ended.
    bool send(const std::string& message);
    // Waits for the reply; nothing when the runner ended, overran the watchdog (it is
    // then killed) or replied with a malformed stream. ended() then says what happened.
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

    pid_t pid_ = -1;
    int socket_ = -1;
    int errors_ = -1;         // the runner's standard error: said when it cannot even start
    std::string errorTail_;   // its last lines
    bool answered_ = false;
    CallMark* mark_ = nullptr;
    bool sandboxed_ = false;
    std::chrono::milliseconds watchdog_;
    MessageBuffer incoming_;
    std::string ended_;
};

// How runners are started here: the runner program beside panelhost, under
// qemu-i386 where the kernel cannot run it (PANELHOST_EMULATOR names the
// emulator and its options instead). Found once.
RunnerLaunch runnerLaunch();

}  // namespace host
