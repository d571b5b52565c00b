#include "host/runner/sandbox.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <span>

namespace host {
namespace {

namespace fs = std::filesystem;

// System calls refused to gauge code, by their numbers on each instruction set.
struct Refused {
    const char* name;
    int i386;
    int x86_64;
};

// clang-format off
constexpr Refused kRefused[] = {
    {"fork", 2, 57},               {"vfork", 190, 58},              {"execveat", 358, 322},
    {"ptrace", 26, 101},           {"process_vm_readv", 347, 310},  {"process_vm_writev", 348, 311},
    {"socket", 359, 41},           {"socketpair", 360, 53},         {"bind", 361, 49},
    {"connect", 362, 42},          {"listen", 363, 50},             {"accept4", 364, 288},
    {"accept", -1, 43},            {"mount", 21, 165},              {"umount", 22, -1},
    {"umount2", 52, 166},          {"pivot_root", 217, 155},        {"chroot", 61, 161},
    {"unshare", 310, 272},         {"setns", 346, 308},             {"keyctl", 288, 250},
    {"add_key", 286, 248},         {"request_key", 287, 249},       {"bpf", 357, 321},
    {"perf_event_open", 336, 298}, {"userfaultfd", 374, 323},       {"kexec_load", 283, 246},
    {"init_module", 128, 175},     {"finit_module", 350, 313},      {"delete_module", 129, 176},
    {"name_to_handle_at", 341, 303}, {"open_by_handle_at", 342, 304}, {"io_uring_setup", 425, 425},
    {"io_uring_enter", 426, 426},  {"io_uring_register", 427, 427}, {"open_tree", 428, 428},
    {"move_mount", 429, 429},      {"fsopen", 430, 430},            {"fsconfig", 431, 431},
    {"fsmount", 432, 432},         {"fspick", 433, 433},            {"mount_setattr", 442, 442},
    {"creat", 8, 85},              {"openat2", 437, 437},
};
// Opening a file to write it: refused by its flags (the file system is read-only besides).
struct OpenCall {
    Refused call;
    std::uint32_t flagsArgument;
};
constexpr OpenCall kOpens[] = {{{"open", 5, 2}, 1}, {{"openat", 295, 257}, 2}};
constexpr std::uint32_t kWriteFlags = 01 | 02 | 0100 | 01000 | 02000;  // O_WRONLY O_RDWR O_CREAT O_TRUNC O_APPEND
// clang-format on
constexpr Refused kExecve{"execve", 11, 59};
constexpr Refused kClone{"clone", 120, 56};
constexpr Refused kClone3{"clone3", 435, 435};  // refused as unknown, so the C library falls back to clone
constexpr int kSocketcall = 102;                // i386 only: socket calls through one entry
constexpr std::uint32_t kSocketcallRefused[] = {1, 2, 3, 4, 5, 8, 18};  // socket, bind, connect, listen, accept,
                                                                         // socketpair, accept4
constexpr std::uint32_t kX32Bit = 0x40000000;
constexpr std::uint32_t kCloneThread = 0x00010000;

constexpr std::uint32_t kDataNr = 0, kDataArch = 4, kDataArg0 = 16;

sock_filter statement(std::uint16_t code, std::uint32_t k) { return {code, 0, 0, k}; }
sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse) {
    return {code, ifTrue, ifFalse, k};
}

// The system calls the runner program makes once it answers requests, beyond
// those checked on their own (open, openat, clone): reading and writing its
// channel and the gauges' files, memory, time, signals and its threads
// (the door's watchdog among them). i386 numbers.
constexpr int kRunnerCalls[] = {
    1,   3,   4,   6,   13,  19,  20,  33,  45,  78,  85,  91,  119, 122, 125, 140, 141, 145, 146, 158,
    162, 163, 168, 173, 174, 175, 180, 183, 186, 191, 192, 195, 196, 197, 219, 220, 221, 224, 238, 240,
    242, 243, 244, 252, 258, 265, 266, 267, 270, 300, 305, 307, 309, 311, 312, 340, 355, 383, 386, 403,
    406, 407, 414, 422, 439,
};

// The checks of one instruction set: a refused call kills the process, and so
// does opening a file to write or a clone that is not a thread. Any other call
// is allowed when `allowed` is empty; otherwise only the calls it lists are,
// and the rest fail with ENOSYS.
void addChecks(std::vector<sock_filter>& program, bool x86_64, bool allowStart, std::span<const int> allowed) {
    const auto number = [&](const Refused& call) { return x86_64 ? call.x86_64 : call.i386; };
    const sock_filter otherwise =
        statement(BPF_RET | BPF_K, allowed.empty() ? SECCOMP_RET_ALLOW : SECCOMP_RET_ERRNO | ENOSYS);
    const auto refuse = [&](int nr) {
        if (nr < 0) return;
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    };
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kDataNr));
    if (x86_64) {
        program.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, kX32Bit, 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    for (const Refused& call : kRefused) refuse(number(call));
    if (!allowStart) refuse(number(kExecve));
    for (const OpenCall& open : kOpens) {
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number(open.call)), 0, 4));
        program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kDataArg0 + 8 * open.flagsArgument));
        program.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, kWriteFlags, 1, 0));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number(kClone3)), 0, 1));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    if (!x86_64) {
        // socketcall(call, args): its first argument says which.
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, kSocketcall, 0, 2 + 2 * std::size(kSocketcallRefused)));
        program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kDataArg0));
        for (const std::uint32_t call : kSocketcallRefused) {
            program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
            program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        }
        program.push_back(otherwise);
    }
    // clone makes threads only.
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number(kClone)), 0, 3));
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kDataArg0));
    program.push_back(jump(BPF_JMP | BPF_JSET | BPF_K, kCloneThread, 1, 0));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    for (const int nr : allowed) {
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    program.push_back(otherwise);
}

std::string bytesOf(const std::vector<sock_filter>& program) {
    return {reinterpret_cast<const char*>(program.data()), program.size() * sizeof(sock_filter)};
}

// Whether a program needs the system's shared libraries (it names a program interpreter).
bool dynamicallyLinked(const fs::path& program) {
    std::ifstream in(program, std::ios::binary);
    Elf32_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return true;
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_phentsize != sizeof(Elf32_Phdr) || header.e_phnum > 64)
        return true;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf32_Phdr entry{};
        in.seekg(std::streamoff(header.e_phoff + std::uint32_t(i) * sizeof entry));
        if (!in.read(reinterpret_cast<char*>(&entry), sizeof entry)) return true;
        if (entry.p_type == PT_INTERP) return true;
    }
    return false;
}

std::string fullPath(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::weakly_canonical(fs::absolute(path), error);
    return (error ? fs::absolute(path) : full).string();
}

void bindReadOnly(std::vector<std::string>& command, const std::string& path) {
    command.insert(command.end(), {"--ro-bind", path, path});
}

// /usr, and the top-level folders that lead into it (links on merged systems, folders elsewhere).
void bindSystemLibraries(std::vector<std::string>& command) {
    bindReadOnly(command, "/usr");
    for (const char* top : {"/lib", "/lib32", "/lib64", "/libx32", "/bin"}) {
        std::error_code error;
        if (fs::is_symlink(top, error))
            command.insert(command.end(), {"--symlink", fs::read_symlink(top, error).string(), top});
        else if (fs::is_directory(top, error))
            bindReadOnly(command, top);
    }
    command.insert(command.end(), {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"});
}

}  // namespace

std::vector<std::string> runnerCommand(const RunnerLaunch& launch, const std::vector<std::string>& arguments,
                                       int seccompFd) {
    const std::string program = fullPath(launch.program);
    std::vector<std::string> command;
    if (launch.sandbox) {
        command = {"bwrap", "--unshare-all", "--die-with-parent", "--new-session"};
        if (!launch.emulator.empty() || dynamicallyLinked(program)) bindSystemLibraries(command);
        bindReadOnly(command, program);
        if (!launch.emulator.empty()) bindReadOnly(command, fullPath(launch.emulator.front()));
        for (const fs::path& folder : launch.reads) bindReadOnly(command, fullPath(folder));
        // Sound files are found from the working directory: only its sound folder is seen.
        const std::string working = fullPath(launch.workingDir);
        std::error_code error;
        if (fs::is_directory(fs::path(working) / "sound", error)) bindReadOnly(command, working + "/sound");
        command.insert(command.end(), {"--dir", working, "--chdir", working, "--remount-ro", "/", "--seccomp",
                                       std::to_string(seccompFd), "--"});
    }
    command.insert(command.end(), launch.emulator.begin(), launch.emulator.end());
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> toolCommand(const std::vector<std::string>& command, const std::vector<fs::path>& reads,
                                     const std::vector<fs::path>& writes) {
    std::vector<std::string> sandboxed = {
        "bwrap", "--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL",
        "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp", "--setenv", "TMPDIR", "/tmp"};
    // After the empty /tmp, so that what lies in the machine's /tmp is seen too.
    for (const fs::path& folder : reads) bindReadOnly(sandboxed, fullPath(folder));
    for (const fs::path& folder : writes) {
        const std::string path = fullPath(folder);
        sandboxed.insert(sandboxed.end(), {"--bind", path, path});
    }
    sandboxed.emplace_back("--");
    sandboxed.insert(sandboxed.end(), command.begin(), command.end());
    return sandboxed;
}

std::string searchPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string_view left = path != nullptr ? path : "/usr/bin:/bin";
    while (!left.empty()) {
        const std::size_t colon = left.find(':');
        const fs::path candidate = fs::path(left.substr(0, colon)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        left = colon == std::string_view::npos ? std::string_view() : left.substr(colon + 1);
    }
    return program;
}

std::string seccompProgram() {
    // Starting a program is allowed: bubblewrap starts the runner (or qemu) under the filter.
    std::vector<sock_filter> i386, x86_64;
    addChecks(i386, false, true, {});
    addChecks(x86_64, true, true, {});
    std::vector<sock_filter> program{statement(BPF_LD | BPF_W | BPF_ABS, kDataArch)};
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, std::uint8_t(i386.size())));
    program.insert(program.end(), i386.begin(), i386.end());
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    program.insert(program.end(), x86_64.begin(), x86_64.end());
    return bytesOf(program);
}

std::string runnerSeccompProgram() {
    // The runner is a 32-bit program: a 64-bit system call (reached by a far jump) is never its own.
    std::vector<sock_filter> program{statement(BPF_LD | BPF_W | BPF_ABS, kDataArch)};
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0));
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    addChecks(program, false, false, kRunnerCalls);
    return bytesOf(program);
}

std::optional<std::string> sandboxMissing() {
    static std::once_flag asked;
    static std::optional<std::string> missing;
    std::call_once(asked, [] {
        // A trial run: bubblewrap present, and namespaces allowed here.
        const char* argv[] = {"bwrap", "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "true", nullptr};
        char* const environment[] = {nullptr};
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A session of its own: what bubblewrap leaves to end after it is never in the command's process group.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const int spawned =
            posix_spawnp(&pid, "bwrap", &actions, &attributes, const_cast<char* const*>(argv), environment);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0)
            missing = "bubblewrap (bwrap) is not installed";
        else if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            missing = "bubblewrap (bwrap) cannot make namespaces on this machine";
    });
    return missing;
}

}  // namespace host
