// panelhost-runner: the process gauge code runs in. The workbench starts it
// (inside the sandbox, under qemu-i386 where the kernel cannot run it) with:
//   panelhost-runner <request fd> <call mark fd> <watchdog ms> [filter]
// "filter": install the seccomp filter itself, where the kernel runs it. Run by
// qemu-i386 after all (a kernel that hands 32-bit programs to qemu through
// binfmt_misc), it cannot; the filter the sandbox put on qemu then stands alone.
// `panelhost-runner probe` only answers, so the workbench learns whether the
// kernel runs it.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "host/execution/call_marker.h"
#include "host/execution/containment.h"
#include "host/execution/runner_service.h"
#include "host/runner/sandbox.h"

namespace {

// The runner's own filter, where the kernel runs it: the sandbox's, with starting a program refused too.
bool installSeccompFilter() {
    std::string program = host::seccompProgram(false);
    const sock_fprog compiled{static_cast<unsigned short>(program.size() / sizeof(sock_filter)),
                              reinterpret_cast<sock_filter*>(program.data())};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &compiled) == 0;
}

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
        if (argc == 5 && std::string_view(argv[4]) == "filter") installSeccompFilter();
        return host::serveRequests(requests);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panelhost-runner: %s\n", error.what());
        return 3;
    }
}
