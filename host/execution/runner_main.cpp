// panelhost-runner: the process gauge code runs in. The workbench starts it
// (inside the sandbox, under qemu-i386 where the kernel cannot run it) with:
//   panelhost-runner <request fd> <call mark fd> <watchdog ms> <memory bytes> [filter]
// It keeps its address space within <memory bytes> (under qemu-i386 the
// emulator's reserved guest space does that instead). "filter": install the
// runner's own seccomp filter, where the kernel runs it. Run by qemu-i386 after
// all (a kernel that hands 32-bit programs to qemu through binfmt_misc), it
// cannot; the filter the sandbox put on qemu then stands alone.
// `panelhost-runner probe` only answers, so the workbench learns whether the
// kernel runs it.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/execution/call_marker.h"
#include "host/execution/containment.h"
#include "host/execution/runner_service.h"
#include "host/runner/sandbox.h"

namespace {

// The runner's own filter, where the kernel runs it: only the system calls the
// runner and its gauges' services make (host/runner/sandbox.h).
bool installSeccompFilter() {
    std::string program = host::runnerSeccompProgram();
    const sock_fprog compiled{static_cast<unsigned short>(program.size() / sizeof(sock_filter)),
                              reinterpret_cast<sock_filter*>(program.data())};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &compiled) == 0;
}

template <typename Number>
Number number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : Number{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "probe") return 0;
    if (argc < 5 || argc > 6) {
        std::fputs("panelhost-runner is started by panelhost\n", stderr);
        return 2;
    }
    const int requests = number<int>(argv[1]), marks = number<int>(argv[2]), watchdogMs = number<int>(argv[3]);
    const std::uint64_t memory = number<std::uint64_t>(argv[4]);
    const bool filter = argc == 6 && std::string_view(argv[5]) == "filter";
    void* page = mmap(nullptr, sizeof(host::CallMark), PROT_READ | PROT_WRITE, MAP_SHARED, marks, 0);
    if (requests <= 0 || page == MAP_FAILED || watchdogMs <= 0 || memory == 0) {
        std::fputs("panelhost-runner: bad arguments\n", stderr);
        return 2;
    }
    host::useCallMarkPage(static_cast<host::CallMark*>(page));
    host::setWatchdogLimit(std::chrono::milliseconds(watchdogMs));
    // Under qemu-i386 this asks nothing of the emulator, which ignores it; its reserved space holds.
    const rlimit addressSpace{rlim_t(memory), rlim_t(memory)};
    setrlimit(RLIMIT_AS, &addressSpace);
    // Best effort: run by qemu-i386 after all, the runner cannot, and the sandbox's filter on qemu stands alone.
    if (filter) installSeccompFilter();
    try {
        return host::serveRequests(requests, memory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost-runner: %s\n", error.what());
        return 3;
    }
}
