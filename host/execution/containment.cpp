#include "host/execution/containment.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/reader/text.h"
#include "host/execution/mapped_image.h"

namespace host {

// One call through the trampoline; the offsets are the trampoline's.
struct TrampolineCall {
    std::uint32_t function;
    std::uint32_t args[4];
    std::uint32_t argCount;
    std::uint32_t stackTop;  // 0: stay on the current stack
    std::uint32_t eax;
    std::uint32_t returnsDouble;
    double st0;
    std::uint32_t savedEsp;
    std::uint16_t gaugeFpuControl;
    std::uint16_t hostFpuControl;
    std::uint32_t hostMxcsr;
    std::uint32_t gaugeEsp;  // where the gauge's stack stood when it last called the host; 0 before that
};
static_assert(offsetof(TrampolineCall, argCount) == 0x14 && offsetof(TrampolineCall, stackTop) == 0x18);
static_assert(offsetof(TrampolineCall, eax) == 0x1c && offsetof(TrampolineCall, returnsDouble) == 0x20);
static_assert(offsetof(TrampolineCall, st0) == 0x24 && offsetof(TrampolineCall, savedEsp) == 0x2c);
static_assert(offsetof(TrampolineCall, gaugeFpuControl) == 0x30 && offsetof(TrampolineCall, hostMxcsr) == 0x34);
static_assert(offsetof(TrampolineCall, gaugeEsp) == 0x38);

}  // namespace host

extern "C" {
// The call in progress on this thread; the trampoline finds it here after the
// gauge returns, whatever the gauge did to the registers.
__attribute__((tls_model("local-exec"))) thread_local host::TrampolineCall* currentTrampolineCall = nullptr;
// The C library's own words for this thread (%gs:0 onwards: the thread pointer, the stack and pointer guards)
// as the outermost gauge call found them. Gauge code can write there through %gs, and even finding a
// thread-local's address reads %gs:0, so restoreThreadWords puts them back, through %gs alone, before any host
// code runs again: when the gauge returns, calls the host, or faults.
__attribute__((tls_model("local-exec"))) thread_local std::uint32_t threadWordsCopy[16];
__attribute__((tls_model("local-exec"))) thread_local std::uint32_t threadWordsSaved = 0;
void gaugeTrampoline();
void hostStackCall(void (*body)(void*), void* context);
void restoreThreadWords();
}

// Saves the host's registers, switches to the call's stack, pushes the
// arguments (stdcall: the callee pops them, but the saved stack pointer is
// restored either way), clears every register, sets the FPU as Windows does,
// calls, stores eax and st(0), and restores the host's FPU, SSE, stack and
// flags (gauge code may have set the direction or alignment-check flag).
//
// hostStackCall runs the host's side of a call from gauge code on the host's
// stack, below the frame of the trampoline that called the gauge, with the
// host's flags, FPU and SSE control and the thread's own words; it gives the
// gauge its own control words back on return, and leaves where the gauge's
// stack stood for nested calls. Outside a gauge call it just calls.
asm(R"(
    .text
    .globl gaugeTrampoline
    .type gaugeTrampoline, @function
gaugeTrampoline:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %gs:currentTrampolineCall@ntpoff, %eax
    movl %esp, 0x2c(%eax)
    fnstcw 0x32(%eax)
    stmxcsr 0x34(%eax)
    movl 0x18(%eax), %ecx
    testl %ecx, %ecx
    jz 1f
    movl %ecx, %esp
1:  movl 0x14(%eax), %ecx
2:  testl %ecx, %ecx
    jz 3f
    pushl (%eax,%ecx,4)
    decl %ecx
    jmp 2b
3:  fninit
    fldcw 0x30(%eax)
    movl (%eax), %edx
    xorl %eax, %eax
    xorl %ecx, %ecx
    xorl %ebx, %ebx
    xorl %esi, %esi
    xorl %edi, %edi
    xorl %ebp, %ebp
    cld
    call *%edx
    movl %gs:currentTrampolineCall@ntpoff, %ecx
    movl %eax, 0x1c(%ecx)
    cmpl $0, 0x20(%ecx)
    je 4f
    fstpl 0x24(%ecx)
4:  fninit
    fldcw 0x32(%ecx)
    ldmxcsr 0x34(%ecx)
    movl 0x2c(%ecx), %esp
    pushl $0
    popfl
    call restoreThreadWords
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size gaugeTrampoline, .-gaugeTrampoline

    .globl hostStackCall
    .type hostStackCall, @function
hostStackCall:
    pushl %ebp
    movl %esp, %ebp
    subl $8, %esp
    fnstcw -4(%ebp)
    stmxcsr -8(%ebp)
    movl %gs:currentTrampolineCall@ntpoff, %eax
    testl %eax, %eax
    jz 5f
    movl %esp, 0x38(%eax)
    movl 0x2c(%eax), %esp
    pushl $0
    popfl
    call restoreThreadWords
    fldcw 0x32(%eax)
    ldmxcsr 0x34(%eax)
    andl $-16, %esp
    subl $12, %esp
    pushl 12(%ebp)
    call *8(%ebp)
    fldcw -4(%ebp)
    ldmxcsr -8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
5:  pushl 12(%ebp)
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
    .size hostStackCall, .-hostStackCall

    .globl restoreThreadWords
    .type restoreThreadWords, @function
restoreThreadWords:
    cmpl $0, %gs:threadWordsSaved@ntpoff
    je 2f
    pushl %eax
    pushl %ecx
    xorl %ecx, %ecx
1:  movl %gs:threadWordsCopy@ntpoff(,%ecx,4), %eax
    movl %eax, %gs:(,%ecx,4)
    incl %ecx
    cmpl $16, %ecx
    jne 1b
    popl %ecx
    popl %eax
2:  ret
    .size restoreThreadWords, .-restoreThreadWords
)");

namespace host {
namespace {

constexpr int kMaxDepth = 16;
constexpr std::size_t kGaugeStackSize = 1u << 20;
constexpr std::size_t kSignalStackSize = 64u << 10;
constexpr std::size_t kStackGuardSize = 16u << 20;
constexpr int kContainedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGALRM};

enum class FaultKind { Signal, Hang, Host, HostLine };

struct ActiveCall {
    const MappedImage* module;
    const GaugeCall* call;
};

// Plain data only: the signal handler reads and writes it.
struct ThreadState {
    sigjmp_buf landing;
    int depth;
    ActiveCall active[kMaxDepth];
    FaultKind faultKind;
    int faultDepth;
    int signal;
    int signalCode;
    std::uint32_t faultAddress, faultEip, faultError;
    char hostMessage[512];
    std::uint16_t hostFpuControl;
    std::uint32_t hostMxcsr;
    std::uint8_t* gaugeStack;
    bool overdue;  // the watchdog fired while this call ran host code
    bool ready;
};
thread_local ThreadState threadState;

// The code ranges of every mapped module: a hang is cut only while gauge code runs.
struct CodeRange {
    std::atomic<std::uint32_t> base{0};
    std::atomic<std::uint32_t> size{0};
};
CodeRange codeRanges[256];

bool inGaugeCode(std::uint32_t address) {
    for (const CodeRange& range : codeRanges) {
        const std::uint32_t base = range.base.load(std::memory_order_relaxed);
        if (base != 0 && address >= base && address - base < range.size.load(std::memory_order_relaxed)) return true;
    }
    return false;
}

// The watchdog: it sees the serial number of the outermost call change at each
// start and end; one that stands still too long is interrupted.
struct Watch {
    std::atomic<std::uint32_t> serial{0};
    std::atomic<bool> busy{false};
    std::atomic<int> watching{1};  // 0 while the runner waits for work: the watchdog sleeps then
    std::atomic<pthread_t> thread{};
    std::atomic<long long> limitMs{2000};
};
Watch watch;

[[noreturn]] void watchdogLoop() {
    // Signals for the process (Ctrl-C among them) are for the threads that expect them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    using Clock = std::chrono::steady_clock;
    std::uint32_t seen = 0;
    auto since = Clock::now();
    for (;;) {
        watch.watching.wait(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::uint32_t serial = watch.serial.load();
        const auto now = Clock::now();
        if (!watch.busy.load() || serial != seen) {
            seen = serial;
            since = now;
        } else if (now - since >= std::chrono::milliseconds(watch.limitMs.load())) {
            pthread_kill(watch.thread.load(), SIGALRM);
        }
    }
}

// Before a signal handler returns. qemu-i386 keeps one descriptor table for all
// threads, so the thread-local storage descriptor there is the one the last
// thread to start wrote (the watchdog's), and returning from a handler reloads
// %gs from it: this thread's thread-locals, and the C library's, would be the
// watchdog's from then on. Writing this thread's own descriptor back first
// keeps them; on a kernel that runs the host natively it rewrites the same.
void keepThreadStorage() {
    std::uint32_t selector, self;
    asm volatile("movl %%gs, %0\n\tmovl %%gs:0, %1" : "=r"(selector), "=r"(self));
    user_desc descriptor{};
    descriptor.entry_number = selector >> 3;
    descriptor.base_addr = self;
    descriptor.limit = 0xfffff;
    descriptor.seg_32bit = 1;
    descriptor.limit_in_pages = 1;
    descriptor.useable = 1;
    syscall(SYS_set_thread_area, &descriptor);
}

void handleSignal(int signal, siginfo_t* info, void* context);

// Nothing here may find a thread-local's address before the thread's words are back.
void onSignal(int signal, siginfo_t* info, void* context) {
    restoreThreadWords();
    handleSignal(signal, info, context);
}

__attribute__((noinline)) void handleSignal(int signal, siginfo_t* info, void* context) {
    ThreadState& s = threadState;
    const auto* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    const auto eip = static_cast<std::uint32_t>(registers[REG_EIP]);
    if (s.depth == 0) {
        if (signal == SIGALRM) return keepThreadStorage();  // the call ended meanwhile
        // A fault of the host's own: die of it as without this handler.
        std::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    if (signal == SIGALRM) {
        if (!inGaugeCode(eip)) {
            // In the host's own code: ended at its next call into the host, or caught in the gauge's code.
            s.overdue = true;
            return keepThreadStorage();
        }
        s.faultKind = FaultKind::Hang;
    } else {
        s.faultKind = FaultKind::Signal;
        s.signal = signal;
        s.signalCode = info->si_code;
        s.faultAddress = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info->si_addr));
        s.faultError = static_cast<std::uint32_t>(registers[REG_ERR]);
    }
    s.faultEip = eip;
    s.faultDepth = s.depth;
    siglongjmp(s.landing, 1);
}

void installHandlers() {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kContainedSignals) sigaction(signal, &action, nullptr);
    std::thread(watchdogLoop).detach();
}

std::uint8_t* mapStack(std::size_t size) {
    // Inaccessible room on both sides, so running off the stack faults at once, and so does gauge code whose
    // stack pointer jumps far (a corrupt "sub esp"), instead of writing into what the host mapped next to it.
    void* memory = mmap(nullptr, size + 2 * kStackGuardSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("cannot map a stack for gauge code");
    auto* stack = static_cast<std::uint8_t*>(memory) + kStackGuardSize;
    if (mprotect(stack, size, PROT_READ | PROT_WRITE) != 0)
        throw std::runtime_error("cannot map a stack for gauge code");
    return stack;
}

ThreadState& preparedThread() {
    static std::once_flag handlers;
    std::call_once(handlers, installHandlers);
    ThreadState& s = threadState;
    if (!s.ready) {
        stack_t signalStack{};
        signalStack.ss_sp = mapStack(kSignalStackSize);
        signalStack.ss_size = kSignalStackSize;
        sigaltstack(&signalStack, nullptr);
        s.gaugeStack = mapStack(kGaugeStackSize);
        s.ready = true;
    }
    return s;
}

std::string signalText(const ThreadState& s, const MappedImage& module) {
    switch (s.signal) {
        case SIGSEGV: {
            const bool executing = (s.faultError & 0x10) != 0 || s.faultAddress == s.faultEip;
            const char* access = executing ? "executing" : (s.faultError & 0x2) != 0 ? "writing" : "reading";
            return std::string("SIGSEGV ") + access + " " + module.placeOf(s.faultAddress);
        }
        case SIGBUS: return "SIGBUS at " + module.placeOf(s.faultAddress);
        case SIGILL: return "SIGILL, an illegal instruction";
        case SIGFPE: return s.signalCode == FPE_INTDIV ? "SIGFPE, a division by zero" : "SIGFPE, an arithmetic error";
        case SIGTRAP: return "SIGTRAP, a breakpoint";
        default: return "signal " + std::to_string(s.signal);
    }
}

std::string seconds(long long milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(milliseconds) / 1000);
    return text;
}

[[noreturn]] void jumpOut(ThreadState& s, FaultKind kind, const std::string& message) {
    std::snprintf(s.hostMessage, sizeof s.hostMessage, "%s", message.c_str());
    s.faultKind = kind;
    s.faultDepth = s.depth;
    s.faultEip = 0;
    siglongjmp(s.landing, 1);
}

std::string report(const ThreadState& s) {
    const ActiveCall& inner = s.active[s.faultDepth - 1];
    const MappedImage& module = *inner.module;
    const std::string call =
        module.name() + ": " + inner.call->kind + " at " + module.placeOf(inner.call->function);
    std::string where;
    if (module.contains(reinterpret_cast<const void*>(std::uintptr_t{s.faultEip}), 1))
        where = " at " + module.placeOf(s.faultEip);
    else if (!inGaugeCode(s.faultEip))
        where = " in the host";
    switch (s.faultKind) {
        case FaultKind::Signal: return call + " faulted (" + signalText(s, module) + where + ")";
        case FaultKind::Hang:
            return call + " did not return within " + seconds(watch.limitMs.load()) + " (stopped" + where + ")";
        case FaultKind::Host: return call + " " + s.hostMessage;
        case FaultKind::HostLine: return s.hostMessage;
    }
    return call;
}

// After a jump out of gauge code: the signal that brought us here is still
// blocked, and the FPU and SSE state are the gauge's.
void recover(const ThreadState& s) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kContainedSignals) sigaddset(&signals, signal);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    const std::uint16_t control = s.hostFpuControl;
    const std::uint32_t mxcsr = s.hostMxcsr;
    asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1\n\tcld" : : "m"(control), "m"(mxcsr));
}

}  // namespace

CallResult callGauge(const MappedImage& module, const GaugeCall& call) {
    ThreadState& s = preparedThread();
    if (!module.isCode(call.function)) {
        const std::string what = module.name() + ": " + call.kind + " at " + module.placeOf(call.function) +
                                 " does not lie in the module's code";
        if (s.depth == 0) throw GaugeFault(what);
        jumpOut(s, FaultKind::HostLine, what);
    }
    if (s.depth == kMaxDepth) jumpOut(s, FaultKind::Host, "made calls into gauge code nested more than 16 deep");

    TrampolineCall trampoline{};
    trampoline.function = call.function;
    for (int i = 0; i < call.argCount; ++i) trampoline.args[i] = call.args[i];
    trampoline.argCount = std::uint32_t(call.argCount);
    trampoline.returnsDouble = call.returnsDouble;
    trampoline.gaugeFpuControl = kWindowsFpuControl;
    s.active[s.depth] = {&module, &call};

    if (s.depth > 0) {
        // Below where the calling gauge code left its stack, which the host's work did not use.
        TrampolineCall* const outer = currentTrampolineCall;
        trampoline.stackTop = outer->gaugeEsp & ~15u;
        ++s.depth;
        currentTrampolineCall = &trampoline;
        gaugeTrampoline();
        currentTrampolineCall = outer;
        --s.depth;
        return {trampoline.eax, trampoline.st0};
    }

    trampoline.stackTop = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(s.gaugeStack + kGaugeStackSize));
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(s.hostFpuControl), "=m"(s.hostMxcsr));
    s.depth = 1;
    s.overdue = false;
    const std::uint32_t* threadWords;
    asm volatile("movl %%gs:0, %0" : "=r"(threadWords));
    std::memcpy(threadWordsCopy, threadWords, sizeof threadWordsCopy);
    threadWordsSaved = 1;
    watch.thread = pthread_self();
    ++watch.serial;
    watch.busy = true;
    if (sigsetjmp(s.landing, 0) != 0) {
        threadWordsSaved = 0;
        recover(s);
        currentTrampolineCall = nullptr;
        s.depth = 0;
        watch.busy = false;
        ++watch.serial;
        throw GaugeFault(report(s));
    }
    currentTrampolineCall = &trampoline;
    gaugeTrampoline();
    threadWordsSaved = 0;
    currentTrampolineCall = nullptr;
    s.depth = 0;
    watch.busy = false;
    ++watch.serial;
    return {trampoline.eax, trampoline.st0};
}

void faultFromHost(const std::string& what) {
    ThreadState& s = threadState;
    if (s.depth == 0) throw std::logic_error("faultFromHost outside a gauge call: " + what);
    jumpOut(s, FaultKind::Host, what);
}

void runOnHostStack(void (*body)(void*), void* context) { hostStackCall(body, context); }

void endIfOverdue() {
    ThreadState& s = threadState;
    if (s.depth == 0 || !s.overdue) return;
    s.faultKind = FaultKind::Hang;
    s.faultDepth = s.depth;
    s.faultEip = 0;
    siglongjmp(s.landing, 1);
}

void setWatchdogLimit(std::chrono::milliseconds limit) { watch.limitMs = limit.count(); }

void watchdogWatching(bool watching) {
    watch.watching = watching ? 1 : 0;
    if (watching) watch.watching.notify_one();
}

void registerGaugeCode(std::uint32_t base, std::uint32_t size) {
    for (CodeRange& range : codeRanges) {
        std::uint32_t empty = 0;
        if (range.base.compare_exchange_strong(empty, base)) {
            range.size = size;
            return;
        }
    }
}

void forgetGaugeCode(std::uint32_t base) {
    for (CodeRange& range : codeRanges)
        if (range.base == base) range.base = 0;
}

}  // namespace host
