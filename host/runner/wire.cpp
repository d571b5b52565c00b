#include "host/runner/wire.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

// Waits until `fd` can be read; false when the deadline passes first.
bool readable(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait = int(std::min<long long>(left.count(), 1000 * 60));
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, wait);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the read says what is wrong
    }
}

// Reads exactly `size` bytes; false at the end of the stream or past the deadline.
bool readAll(int fd, char* into, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline,
             bool* timedOut) {
    while (size > 0) {
        if (!readable(fd, deadline)) {
            if (timedOut != nullptr) *timedOut = true;
            return false;
        }
        const ssize_t got = read(fd, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= std::size_t(got);
    }
    return true;
}

}  // namespace

std::string WireReader::text(std::size_t most) {
    const std::uint32_t size = count(std::uint32_t(most), 1, "text");
    std::string out(bytes_.substr(at_, size));
    at_ += size;
    return out;
}

std::uint32_t WireReader::count(std::uint32_t most, std::size_t itemSize, const char* what) {
    const std::uint32_t n = u32();
    if (n > most) throw WireError(std::string("a message holds more ") + what + " than any gauge has");
    if (std::uint64_t(n) * itemSize > bytes_.size() - at_) throw WireError("a message ends short");
    return n;
}

std::optional<std::string> MessageBuffer::next() {
    std::uint32_t length = 0;
    if (bytes_.size() < sizeof length) return std::nullopt;
    std::memcpy(&length, bytes_.data(), sizeof length);
    if (length > kMaxMessage) throw WireError("a message says it is " + std::to_string(length) + " bytes long");
    if (bytes_.size() - sizeof length < length) return std::nullopt;
    std::string message = bytes_.substr(sizeof length, length);
    bytes_.erase(0, sizeof length + length);
    return message;
}

bool sendMessage(int fd, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::string framed(reinterpret_cast<const char*>(&length), sizeof length);
    framed.append(bytes);
    std::string_view left = framed;
    while (!left.empty()) {
        const ssize_t sent = write(fd, left.data(), left.size());
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        left.remove_prefix(std::size_t(sent));
    }
    return true;
}

std::optional<std::string> receiveMessage(int fd, std::optional<std::chrono::steady_clock::time_point> deadline,
                                          bool* timedOut) {
    if (timedOut != nullptr) *timedOut = false;
    std::uint32_t length = 0;
    if (!readAll(fd, reinterpret_cast<char*>(&length), sizeof length, deadline, timedOut)) return std::nullopt;
    if (length > kMaxMessage) throw WireError("a message says it is " + std::to_string(length) + " bytes long");
    std::string bytes(length, '\0');
    if (!readAll(fd, bytes.data(), length, deadline, timedOut)) return std::nullopt;
    return bytes;
}

}  // namespace host
