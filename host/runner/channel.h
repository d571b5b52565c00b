// The channel between the workbench and a runner: requests and replies pass
// through memory both processes map, one lane each way, each with a doorbell.
// A side that waits spins a moment first (a reply usually follows its request
// within a moment, and in a run of ticks the next request its reply), then
// sleeps on a futex; the other side rings only when it sleeps. A message larger
// than a lane's area goes in several pieces, each taken before the next is
// written, so the memory a runner costs stays small whatever it says.
//
// The runner can write the shared memory at any time, as its gauges can: the
// workbench reads every count there once, checks it, and copies a piece out
// before it reads any of it; what a runner writes wrongly is a WireError.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class Channel {
public:
    // Each lane's area; a longer message goes in pieces.
    static constexpr std::uint32_t kArea = 1u << 20;

    // The workbench's end: a new channel, whose descriptor (fd()) the runner is given.
    static Channel open();
    // The runner's end, on the descriptor it was given. Throws std::runtime_error.
    static Channel join(int fd);
    ~Channel();
    Channel(Channel&& other) noexcept;
    Channel& operator=(Channel&&) = delete;
    Channel(const Channel&) = delete;

    int fd() const { return fd_; }

    // Between sleeps of at most `kSlice`, a wait asks this whether to go on waiting.
    using GoOn = std::function<bool()>;
    static constexpr int kSliceMs = 50;

    // Sends a whole message; false when a wait was given up. Throws WireError for a message longer than any.
    bool send(std::string_view message, const GoOn& goOn);
    // The next whole message; nothing when the wait was given up. Throws WireError when the other side wrote
    // what no sender writes.
    std::optional<std::string> receive(const GoOn& goOn);

private:
    struct Lane;
    Channel(int fd, void* memory, bool workbench);

    Lane& outgoing() const;
    Lane& incoming() const;
    char* areaOf(const Lane& lane) const;

    int fd_ = -1;
    void* memory_ = nullptr;
    bool workbench_ = false;
    std::uint32_t written_ = 0, taken_ = 0;  // the pieces this end has written and taken, as it counts them
};

}  // namespace host
