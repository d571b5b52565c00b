#include "host/runner/runner_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "host/reader/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a runner may stay silent outside gauge code (loading files, drawing up
// reports) before it is taken as hung.
constexpr auto kSilence = std::chrono::seconds(20);
constexpr int kRequestFd = 3, kMarkFd = 4, kFilterFd = 5;

std::string signalName(int signal) {
    static constexpr std::array<std::pair<int, const char*>, 10> kNames{{{SIGSEGV, "SIGSEGV"},
                                                                          {SIGBUS, "SIGBUS"},
                                                                          {SIGILL, "SIGILL"},
                                                                          {SIGFPE, "SIGFPE"},
                                                                          {SIGABRT, "SIGABRT"},
                                                                          {SIGKILL, "SIGKILL"},
                                                                          {SIGTRAP, "SIGTRAP"},
                                                                          {SIGTERM, "SIGTERM"},
                                                                          {SIGINT, "SIGINT"},
                                                                          {SIGALRM, "SIGALRM"}}};
    if (signal == SIGSYS) return "SIGSYS, a system call the sandbox refuses";
    for (const auto& [number, name] : kNames)
        if (number == signal) return name;
    return "signal " + std::to_string(signal);
}

// Inside bubblewrap a death by signal arrives as the exit status 128 + the signal.
std::string howItEnded(int status, bool sandboxed) {
    if (WIFSIGNALED(status)) return "died of " + signalName(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    if (sandboxed && code > 128 && code <= 128 + 64) return "died of " + signalName(code - 128);
    return "exited with status " + std::to_string(code);
}

// Every descriptor above the runner's three closes: the workbench's sockets are none of its business.
void closeOthers() {
    const long most = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = kFilterFd + 1; fd < most; ++fd) close(fd);
}

// Whether the kernel runs the runner program itself: it answers "probe".
bool runsNatively(const fs::path& program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), "probe", nullptr);
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A field of /proc/<pid>/status in bytes ("VmHWM:    1234 kB"), 0 when it cannot be read.
std::uint64_t statusBytes(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
    return 0;
}

fs::path runnerProgram() {
    if (const char* named = std::getenv("PANELHOST_RUNNER")) return named;
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path() / "panelhost-runner";
}

}  // namespace

RunnerLaunch runnerLaunch() {
    static std::once_flag found;
    static RunnerLaunch launch;
    std::call_once(found, [] {
        launch.program = runnerProgram();
        std::error_code error;
        launch.workingDir = fs::current_path(error);
        if (const char* emulator = std::getenv("PANELHOST_EMULATOR"); emulator != nullptr && *emulator != '\0') {
            for (std::string_view left = emulator; !left.empty();) {
                const std::size_t space = left.find(' ');
                if (space != 0) launch.emulator.emplace_back(left.substr(0, space));
                left = space == std::string_view::npos ? std::string_view() : left.substr(space + 1);
            }
        } else if (!runsNatively(launch.program)) {
            launch.emulator = {"qemu-i386"};
        }
        if (!launch.emulator.empty()) launch.emulator.front() = searchPath(launch.emulator.front());
    });
    return launch;
}

RunnerProcess::RunnerProcess(const RunnerLaunch& launch, std::chrono::milliseconds watchdog)
    : sandboxed_(launch.sandbox), watchdog_(watchdog) {
    // A runner that died must not take the workbench with it when a request is written to it.
    static std::once_flag pipes;
    std::call_once(pipes, [] { signal(SIGPIPE, SIG_IGN); });

    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error(std::string("cannot start a runner: ") + std::strerror(errno));
    socket_ = sockets[0];
    const int markFd = memfd_create("panelhost-call-mark", MFD_CLOEXEC);
    if (markFd < 0 || ftruncate(markFd, sizeof(CallMark)) != 0) throw std::runtime_error("cannot share a call mark");
    void* page = mmap(nullptr, sizeof(CallMark), PROT_READ | PROT_WRITE, MAP_SHARED, markFd, 0);
    if (page == MAP_FAILED) throw std::runtime_error("cannot share a call mark");
    mark_ = static_cast<CallMark*>(page);
    int filter[2], errors[2];
    if (pipe2(filter, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot pass the sandbox its filter");
    errors_ = errors[0];
    const std::string program = seccompProgram(true);
    const bool written = write(filter[1], program.data(), program.size()) == ssize_t(program.size());
    close(filter[1]);
    if (!written) throw std::runtime_error("cannot pass the sandbox its filter");

    std::vector<std::string> arguments{std::to_string(kRequestFd), std::to_string(kMarkFd),
                                       std::to_string(watchdog.count())};
    if (launch.sandbox && launch.emulator.empty()) arguments.emplace_back("filter");
    std::vector<std::string> command = runnerCommand(launch, arguments, kFilterFd);
    command.front() = searchPath(command.front());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        // Its own session: Ctrl-C at the terminal is for the workbench, which stops its runners itself.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int moved[3] = {fcntl(sockets[1], F_DUPFD, 10), fcntl(markFd, F_DUPFD, 10),
                              fcntl(filter[0], F_DUPFD, 10)};
        dup2(moved[0], kRequestFd);
        dup2(moved[1], kMarkFd);
        dup2(moved[2], kFilterFd);
        dup2(errors[1], 2);
        closeOthers();
        execve(argv[0], argv.data(), environment);
        _exit(127);
    }
    close(sockets[1]);
    close(markFd);
    close(filter[0]);
    close(errors[1]);
    if (pid_ < 0) throw std::runtime_error(std::string("cannot start a runner: ") + std::strerror(errno));
}

RunnerProcess::~RunnerProcess() {
    close(socket_);
    reap(false);
    close(errors_);
    munmap(mark_, sizeof(CallMark));
}

void RunnerProcess::readErrors() {
    char buffer[4096];
    for (ssize_t got; (got = read(errors_, buffer, sizeof buffer)) > 0;) {
        errorTail_.append(buffer, std::size_t(got));
        if (errorTail_.size() > 1024) errorTail_.erase(0, errorTail_.size() - 1024);
    }
}

// Waits for the process to end (at once when `kill`); a runner that does not end
// on its own within a moment after its requests stop is killed.
void RunnerProcess::reap(bool kill) {
    if (pid_ <= 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, kill ? 0 : WNOHANG) == 0; ++waited) {
        if (waited == 100) ::kill(pid_, SIGKILL), kill = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended_.empty()) ended_ = howItEnded(status, sandboxed_);
    pid_ = -1;
    // A runner that never answered may have said why (the sandbox could not be made, say).
    readErrors();
    while (!errorTail_.empty() && errorTail_.back() == '\n') errorTail_.pop_back();
    if (!answered_ && !errorTail_.empty())
        ended_ += " (" + printable(errorTail_.substr(errorTail_.rfind('\n') + 1), 200) + ")";
}

void RunnerProcess::end(const std::string& why) {
    if (ended_.empty()) ended_ = why;
    reap(true);
}

bool RunnerProcess::send(const std::string& message) {
    if (!running()) return false;
    if (sendMessage(socket_, message)) return true;
    reap(false);
    return false;
}

std::optional<std::string> RunnerProcess::reply() {
    const auto grace = std::clamp<std::chrono::milliseconds>(watchdog_ / 2, std::chrono::seconds(1),
                                                             std::chrono::seconds(5));
    std::uint32_t serial = mark_->serial.load();
    auto since = Clock::now();
    while (running()) {
        try {
            if (std::optional<std::string> message = incoming_.next()) {
                answered_ = true;
                return message;
            }
        } catch (const WireError& error) {
            end(std::string("sent a malformed reply (") + error.what() + ")");
            return std::nullopt;
        }
        pollfd watched[2] = {{socket_, POLLIN, 0}, {errors_, POLLIN, 0}};
        const int ready = poll(watched, 2, 50);
        if (ready > 0 && watched[1].revents != 0) readErrors();
        if (ready > 0 && watched[0].revents != 0) {
            char buffer[65536];
            const ssize_t got = read(socket_, buffer, sizeof buffer);
            if (got > 0) {
                incoming_.append(buffer, std::size_t(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            reap(false);  // it closed its end: it has ended, or soon will
            return std::nullopt;
        }
        const auto now = Clock::now();
        if (const std::uint32_t seen = mark_->serial.load(); seen != serial) {
            serial = seen;
            since = now;
        }
        if (mark_->inCall.load() != 0 && now - since > watchdog_ + grace) {
            end("was killed: the call did not return within " + std::to_string(watchdog_.count()) +
                " ms and the runner did not stop it");
        } else if (mark_->inCall.load() == 0 && now - since > kSilence) {
            end("was killed: it stopped answering outside gauge code");
        }
    }
    return std::nullopt;
}

std::uint64_t RunnerProcess::peakMemory() const {
    std::uint64_t bytes = 0;
    std::vector<pid_t> pending{pid_};
    while (!pending.empty() && pid_ > 0) {
        const pid_t pid = pending.back();
        pending.pop_back();
        bytes += statusBytes(pid, "VmHWM:");
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        for (pid_t child; children >> child;) pending.push_back(child);
    }
    return bytes;
}

CallClaim RunnerProcess::claim() const {
    char kind[sizeof mark_->kind + 1] = {};
    std::memcpy(kind, mark_->kind, sizeof mark_->kind);
    return {mark_->gauge.load(), mark_->inCall.load() != 0, printable(kind, sizeof mark_->kind), mark_->function};
}

}  // namespace host
