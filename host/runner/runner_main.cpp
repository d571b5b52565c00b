// panelhost-runner: the process gauge code runs in. The workbench starts it
// (inside the sandbox, under qemu-i386 where the kernel cannot run it) with:
//   panelhost-runner <request fd> <call mark fd> <watchdog ms> [filter]
// "filter": install the seccomp filter itself, where the kernel runs it. Run by
// qemu-i386 after all (a kernel that hands 32-bit programs to qemu through
// binfmt_misc), it cannot; the filter the sandbox put on qemu then stands alone.
// `panelhost-runner probe` only answers, so the workbench learns whether the
// kernel runs it.
#include <sys/mman.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "host/runner/call_marker.h"
#include "host/runner/containment.h"
#include "host/runner/runner_service.h"
#include "host/runner/sandbox.h"

namespace {

int number(std::string_view text) {
    int value = -1;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "probe") return 0;
    if (argc < 4 || argc > 5) {
        std::fputs("panelhost-runner is started by panelhost\n", stderr);
        return 2;
    }
    const int requests = number(argv[1]), marks = number(argv[2]), watchdogMs = number(argv[3]);
    void* page = mmap(nullptr, sizeof(host::CallMark), PROT_READ | PROT_WRITE, MAP_SHARED, marks, 0);
    if (requests < 0 || page == MAP_FAILED || watchdogMs <= 0) {
        std::fputs("panelhost-runner: bad arguments\n", stderr);
        return 2;
    }
    host::useCallMarkPage(static_cast<host::CallMark*>(page));
    host::setWatchdogLimit(std::chrono::milliseconds(watchdogMs));
    try {
        if (argc == 5 && std::string_view(argv[4]) == "filter") host::installSeccompFilter();
        return host::serveRequests(requests);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost-runner: %s\n", error.what());
        return 3;
    }
}
