#include "host/runner/channel.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "host/runner/wire.h"

namespace host {

// One direction: the counts of pieces written and taken are each a doorbell.
struct Channel::Lane {
    std::atomic<std::uint32_t> written;      // pieces written so far: the reader waits on it
    std::atomic<std::uint32_t> taken;        // pieces taken so far: the writer waits on it
    std::atomic<std::uint32_t> readerSleeps;  // 1 while the reader sleeps on `written`
    std::atomic<std::uint32_t> writerSleeps;  // 1 while the writer sleeps on `taken`
    std::atomic<std::uint32_t> messageLength;  // of the whole message the piece belongs to
    std::atomic<std::uint32_t> pieceLength;
};

namespace {

constexpr std::size_t kControl = 4096;  // the two lanes, on a page of their own
constexpr std::size_t kSize = kControl + 2 * std::size_t{Channel::kArea};
// About a tenth of a millisecond of looking before sleeping.
constexpr int kSpins = 4096;

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, int milliseconds) {
    const timespec slice{milliseconds / 1000, long(milliseconds % 1000) * 1000000};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, seen, &slice, nullptr, 0);
}

void futexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Waits until `word` is no longer `seen`: looks a while, then sleeps in slices, asking `goOn` between them.
bool awaitChange(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::atomic<std::uint32_t>& sleeps,
                 const Channel::GoOn& goOn) {
    for (int i = 0; i < kSpins; ++i) {
        if (word.load(std::memory_order_acquire) != seen) return true;
        __builtin_ia32_pause();
    }
    for (;;) {
        sleeps.store(1);
        if (word.load() == seen) futexWait(word, seen, Channel::kSliceMs);
        sleeps.store(0);
        if (word.load(std::memory_order_acquire) != seen) return true;
        if (!goOn()) return false;
    }
}

void ring(std::atomic<std::uint32_t>& word, std::atomic<std::uint32_t>& sleeps) {
    if (sleeps.load() != 0) futexWake(word);
}

}  // namespace

Channel::Channel(int fd, void* memory, bool workbench) : fd_(fd), memory_(memory), workbench_(workbench) {}

Channel Channel::open() {
    const int fd = memfd_create("panelhost-channel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, kSize) != 0) throw std::runtime_error("cannot make a channel to a runner");
    void* memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("cannot make a channel to a runner");
    return Channel(fd, memory, true);
}

Channel Channel::join(int fd) {
    struct stat file {};
    if (fstat(fd, &file) != 0 || std::size_t(file.st_size) < kSize) throw std::runtime_error("no channel given");
    void* memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("cannot map the channel");
    return Channel(fd, memory, false);
}

Channel::Channel(Channel&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), memory_(std::exchange(other.memory_, nullptr)), workbench_(other.workbench_),
      written_(other.written_), taken_(other.taken_) {}

Channel::~Channel() {
    if (memory_ != nullptr) munmap(memory_, kSize);
    if (fd_ >= 0) close(fd_);
}

Channel::Lane& Channel::outgoing() const { return static_cast<Lane*>(memory_)[workbench_ ? 0 : 1]; }
Channel::Lane& Channel::incoming() const { return static_cast<Lane*>(memory_)[workbench_ ? 1 : 0]; }

char* Channel::areaOf(const Lane& lane) const {
    const std::size_t index = &lane == &static_cast<Lane*>(memory_)[0] ? 0 : 1;
    return static_cast<char*>(memory_) + kControl + index * kArea;
}

bool Channel::send(std::string_view message, const GoOn& goOn) {
    if (message.size() > kMaxMessage) throw WireError("a message longer than any: " + std::to_string(message.size()));
    Lane& lane = outgoing();
    std::size_t sent = 0;
    do {
        // The piece before must have been taken, as the reader counts.
        if (lane.taken.load(std::memory_order_acquire) != written_) {
            if (!awaitChange(lane.taken, written_ - 1, lane.writerSleeps, goOn)) return false;
            if (lane.taken.load() != written_) throw WireError("a piece taken out of turn");
        }
        const std::size_t piece = std::min<std::size_t>(kArea, message.size() - sent);
        std::memcpy(areaOf(lane), message.data() + sent, piece);
        lane.messageLength.store(std::uint32_t(message.size()), std::memory_order_relaxed);
        lane.pieceLength.store(std::uint32_t(piece), std::memory_order_relaxed);
        lane.written.store(++written_, std::memory_order_release);
        ring(lane.written, lane.readerSleeps);
        sent += piece;
    } while (sent < message.size());
    return true;
}

std::optional<std::string> Channel::receive(const GoOn& goOn) {
    Lane& lane = incoming();
    std::string message;
    std::uint32_t length = 0;
    do {
        if (!awaitChange(lane.written, taken_, lane.readerSleeps, goOn)) return std::nullopt;
        if (lane.written.load() != taken_ + 1) throw WireError("a piece written out of turn");
        // Each count read once, checked, and the piece copied out before any of it is read.
        const std::uint32_t whole = lane.messageLength.load(), piece = lane.pieceLength.load();
        if (message.empty()) length = whole;
        if (whole != length) throw WireError("a message whose length changed between its pieces");
        if (length > kMaxMessage) throw WireError("a message says it is " + std::to_string(length) + " bytes long");
        if (piece > kArea || piece > length - message.size() || (piece == 0 && length != 0))
            throw WireError("a piece of " + std::to_string(piece) + " bytes in a message of " +
                            std::to_string(length));
        if (message.empty()) message.reserve(length);
        message.append(areaOf(lane), piece);
        lane.taken.store(++taken_, std::memory_order_release);
        ring(lane.taken, lane.writerSleeps);
    } while (message.size() < length);
    return message;
}

}  // namespace host
