// The sandbox around a runner process, built from what the machine offers:
// bubblewrap puts the runner in namespaces of its own (no network, no other
// processes, no shared memory with the machine) with a read-only view of exactly
// the files it needs, and a seccomp filter refuses the system calls a gauge has
// no business making (new processes, sockets, mounts, debugging other processes).
//
// Where the kernel runs the 32-bit runner itself, the filter sees the runner's own
// system calls (both the 32-bit ones and the 64-bit ones code can reach by
// switching mode), and the runner adds a second filter that also refuses starting
// programs. Under qemu-i386 the guest cannot install a filter; the one bubblewrap
// installs then applies to qemu itself, so the same calls are refused however the
// gauge code makes them, except starting another program (qemu must start), which
// can only run what the read-only view holds, itself inside the sandbox.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct RunnerLaunch {
    std::filesystem::path program;             // the runner program
    std::vector<std::string> emulator;         // qemu-i386 and its options, where the kernel cannot run it
    std::vector<std::filesystem::path> reads;  // folders the runner reads (the gauges'), bound read-only
    std::filesystem::path workingDir;          // where sound files are looked up
    bool sandbox = true;
};

// The command that starts the runner inside the sandbox (or bare, without
// one), with these arguments after the program. `seccompFd` is a descriptor
// the sandbox reads the filter from.
std::vector<std::string> runnerCommand(const RunnerLaunch& launch, const std::vector<std::string>& arguments,
                                       int seccompFd);

// A tool the workbench runs for the user (the gauge kit's build) in a sandbox
// of the same kind, without the filter (a build starts programs and writes
// files): namespaces of its own, no network, no capabilities, the system
// read-only with a /tmp of its own, `reads` seen read-only and `writes` the
// only folders it can write in.
std::vector<std::string> toolCommand(const std::vector<std::string>& command,
                                     const std::vector<std::filesystem::path>& reads,
                                     const std::vector<std::filesystem::path>& writes);

// The program as found on the PATH, or as given when it names a folder or is not found.
std::string searchPath(const std::string& program);

// The sandbox's filter as the kernel takes it, in bytes: the calls refused to gauge code, by 32-bit and 64-bit
// number alike, the rest allowed (starting a program among them: bubblewrap starts the runner, or qemu, under it).
std::string seccompProgram();
// The runner's own filter, where the kernel runs it: an allowlist of what the runner makes, a refused call
// (starting a program too) or any 64-bit call killing it, any other call failing.
std::string runnerSeccompProgram();

// Why runners cannot be sandboxed here, or nothing when they can (asked once).
std::optional<std::string> sandboxMissing();

}  // namespace host
