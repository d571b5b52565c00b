#include "host/runner/runner_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/reader/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRequestFd = 3, kMarkFd = 4, kFilterFd = 5;
// A runner's first request also waits for the process to start (qemu, the sandbox) on a busy machine.
constexpr auto kStartAllowance = std::chrono::seconds(10);
// How often a runner's use of the machine is looked at: while a reply is awaited, and between replies.
constexpr auto kCheckWhileWaiting = std::chrono::milliseconds(250);
constexpr auto kCheckBetweenReplies = std::chrono::milliseconds(250);
// Beyond its calls, a runner may use a simulator tick's worth of processor time a tick, and the
// kernel's accounting is this coarse.
constexpr auto kTick = std::chrono::microseconds(55556);
constexpr auto kAccountingSlack = std::chrono::milliseconds(50);

std::atomic<bool> interrupted{false};

// The fields of /proc/<pid>/stat that say what a process uses: processor time in
// the kernel's clock ticks (its threads' included, those ended too) and threads.
struct ProcessUse {
    std::uint64_t cpuTicks = 0;
    unsigned threads = 0;
};

std::optional<ProcessUse> processUse(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    // Counted from the state, field 3 of the whole line: utime is 14, stime 15, num_threads 20.
    if (field.size() < 18) return std::nullopt;
    return ProcessUse{std::stoull(field[11]) + std::stoull(field[12]), unsigned(std::stoul(field[17]))};
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; in >> child;) children.push_back(child);
    return children;
}

// The address space an emulator gives the runner: qemu's reserved guest space.
bool isQemu(const std::string& emulator) { return fs::path(emulator).filename().string().starts_with("qemu-"); }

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

RunnerProcess::RunnerProcess(const RunnerLaunch& launch, const RunnerLimits& limits)
    : sandboxed_(launch.sandbox), limits_(limits) {
    // A runner that died must not take the workbench with it when a request is written to it.
    static std::once_flag pipes;
    std::call_once(pipes, [] { signal(SIGPIPE, SIG_IGN); });
    if (runnersInterrupted()) {
        ended_ = "was not started: the command was interrupted";
        return;
    }

    channel_.emplace(Channel::open());
    const int markFd = memfd_create("panelhost-call-mark", MFD_CLOEXEC);
    if (markFd < 0 || ftruncate(markFd, sizeof(CallMark)) != 0) throw std::runtime_error("cannot share a call mark");
    void* page = mmap(nullptr, sizeof(CallMark), PROT_READ | PROT_WRITE, MAP_SHARED, markFd, 0);
    if (page == MAP_FAILED) throw std::runtime_error("cannot share a call mark");
    mark_ = static_cast<CallMark*>(page);
    int filter[2], errors[2];
    if (pipe2(filter, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot pass the sandbox its filter");
    errors_ = errors[0];
    const std::string program = seccompProgram();
    const bool written = write(filter[1], program.data(), program.size()) == ssize_t(program.size());
    close(filter[1]);
    if (!written) throw std::runtime_error("cannot pass the sandbox its filter");
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) throw std::runtime_error("cannot start a runner: no /dev/null");

    // The runner keeps its address space within the limit itself where the kernel runs it;
    // under qemu-i386 the emulator's reserved guest space is the limit.
    RunnerLaunch limited = launch;
    if (!limited.emulator.empty() && isQemu(limited.emulator.front()))
        limited.emulator.insert(limited.emulator.begin() + 1, {"-R", std::to_string(limits.memory)});
    std::vector<std::string> arguments{std::to_string(kRequestFd), std::to_string(kMarkFd),
                                       std::to_string(limits.watchdog.count()), std::to_string(limits.memory)};
    if (launch.sandbox && launch.emulator.empty()) arguments.emplace_back("filter");
    std::vector<std::string> command = runnerCommand(limited, arguments, kFilterFd);
    command.front() = searchPath(command.front());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        // Its own session and process group: Ctrl-C at the terminal is for the workbench, which stops its
        // runners itself, and killing the group ends whatever the runner started.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Small pages for the runner: qemu's translated code and a gauge's memory cost only what they touch.
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        const int moved[3] = {fcntl(channel_->fd(), F_DUPFD, 10), fcntl(markFd, F_DUPFD, 10),
                              fcntl(filter[0], F_DUPFD, 10)};
        // Nothing of the workbench's own: no terminal, no output the user redirected, only its channel.
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(errors[1], 2);
        dup2(moved[0], kRequestFd);
        dup2(moved[1], kMarkFd);
        dup2(moved[2], kFilterFd);
        closeOthers();
        execve(argv[0], argv.data(), environment);
        _exit(127);
    }
    close(markFd);
    close(filter[0]);
    close(errors[1]);
    close(nothing);
    if (pid_ < 0) throw std::runtime_error(std::string("cannot start a runner: ") + std::strerror(errno));
}

RunnerProcess::~RunnerProcess() {
    // An empty request tells the runner the workbench is done; one that does not end soon after is killed.
    if (running() && channel_) channel_->send("", [] { return false; });
    reap(false);
    if (errors_ >= 0) close(errors_);
    if (mark_ != nullptr) munmap(mark_, sizeof(CallMark));
}

// What the runner wrote to its standard error: only its last lines are kept, and they are
// shown, escaped, only when it never answered (the sandbox could not be made, say).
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
    const auto killAll = [this] {
        ::kill(-pid_, SIGKILL);  // its process group: whatever it started outside a sandbox
        ::kill(pid_, SIGKILL);   // the sandbox's namespace ends with it
    };
    if (kill) killAll();
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, kill ? 0 : WNOHANG) == 0; ++waited) {
        if (waited == 100) killAll(), kill = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid_, SIGKILL);  // nothing of its group outlives it
    if (ended_.empty()) ended_ = howItEnded(status, sandboxed_);
    pid_ = -1;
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
    sentAt_ = Clock::now();
    auto since = *sentAt_;
    try {
        return channel_->send(message, [&] { return stillWaiting(since); });
    } catch (const WireError& error) {
        end(std::string("garbled its channel (") + error.what() + ")");
        return false;
    }
}

bool RunnerProcess::gone() {
    readErrors();
    pollfd errors{errors_, POLLIN, 0};
    return poll(&errors, 1, 0) > 0 && (errors.revents & (POLLHUP | POLLERR)) != 0;
}

bool RunnerProcess::stillWaiting(Clock::time_point& since) {
    const auto sent = *sentAt_;
    const auto deadline = sent + limits_.watchdog + kRequestGrace + (answered_ ? Clock::duration{} : kStartAllowance);
    const auto now = Clock::now();
    if (gone()) {
        reap(false);  // it has ended, or soon will
    } else if (runnersInterrupted()) {
        end("was stopped: the command was interrupted");
    } else if (now > deadline) {
        end("was killed: the request was not answered within " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - sent).count()) +
            " ms (a call into gauge code may take " + std::to_string(limits_.watchdog.count()) + " ms)");
    } else if (now - since >= kCheckWhileWaiting) {
        answering_ += now - since;
        since = now;
        checkUse(now);
    }
    return running();
}

pid_t RunnerProcess::watchedPid() {
    // Inside bubblewrap the runner is the sandbox's innermost process; it is there once it has answered.
    if (watched_ <= 0 && answered_) {
        pid_t pid = pid_;
        for (std::vector<pid_t> children = childrenOf(pid); !children.empty(); children = childrenOf(pid))
            pid = children.back();
        watched_ = pid;
    }
    return watched_;
}

void RunnerProcess::checkUse(Clock::time_point now) {
    const pid_t pid = watchedPid();
    if (pid <= 0) return;
    const std::optional<ProcessUse> use = processUse(pid);
    if (!use) return;
    if (use->threads > limits_.threads) {
        end("was stopped: it runs " + std::to_string(use->threads) + " threads, more than the " +
            std::to_string(limits_.threads) + " a runner may");
        return;
    }
    if (measuring_) {
        // Beyond the time it spent answering, a runner may use a tick's worth a reply, and no more than
        // the wall time it spent waiting: a gauge's threads that spin between its calls are stopped.
        const auto idle = (now - checkedAt_) - answering_;
        const auto beyond = std::min<Clock::duration>(idle, kTick * std::max(1u, repliesSinceCheck_));
        const auto allowed = answering_ + std::max<Clock::duration>(beyond, Clock::duration{}) + kAccountingSlack;
        const auto used = std::chrono::microseconds((use->cpuTicks - cpuAtCheck_) * 1000000 / sysconf(_SC_CLK_TCK));
        if (used > allowed)
            end("was stopped: it used " + std::to_string(used.count() / 1000) + " ms of processor time in " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - checkedAt_).count()) +
                " ms, more than its calls took (threads of its own at work)");
    }
    measuring_ = true;
    checkedAt_ = now;
    cpuAtCheck_ = use->cpuTicks;
    answering_ = {};
    repliesSinceCheck_ = 0;
}

std::optional<std::string> RunnerProcess::reply() {
    if (!sentAt_ || !running()) return std::nullopt;
    auto since = *sentAt_;  // counted towards the time spent answering up to here
    std::optional<std::string> message;
    try {
        message = channel_->receive([&] { return stillWaiting(since); });
    } catch (const WireError& error) {
        end(std::string("sent a malformed reply (") + error.what() + ")");
    }
    if (!message) return std::nullopt;
    const auto now = Clock::now();
    answered_ = true;
    sentAt_.reset();
    answering_ += now - since;
    ++repliesSinceCheck_;
    if (!measuring_ || now - checkedAt_ >= kCheckBetweenReplies) checkUse(now);
    if (!running()) return std::nullopt;
    return message;
}

std::uint64_t RunnerProcess::peakMemory() const {
    std::uint64_t bytes = 0;
    std::vector<pid_t> pending{pid_};
    while (!pending.empty() && pid_ > 0) {
        const pid_t pid = pending.back();
        pending.pop_back();
        bytes += statusBytes(pid, "VmHWM:");
        for (const pid_t child : childrenOf(pid)) pending.push_back(child);
    }
    return bytes;
}

CallClaim RunnerProcess::claim() const {
    if (mark_ == nullptr) return {};
    char kind[sizeof mark_->kind + 1] = {};
    std::memcpy(kind, mark_->kind, sizeof mark_->kind);
    return {mark_->gauge.load(), mark_->inCall.load() != 0, printable(kind, sizeof mark_->kind), mark_->function};
}

void interruptRunners() { interrupted = true; }
bool runnersInterrupted() { return interrupted; }

}  // namespace host
