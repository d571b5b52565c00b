// Messages between the workbench and its runner processes: a 32-bit length,
// then the fields written in order, little-endian as both sides are. The
// workbench reads what a runner sends as it reads a file from a stranger:
// every count is checked against a limit before anything is allocated for it,
// and a message that runs short or past its end is a WireError. Writers keep
// to the same limits (host/runner/runner_messages.h), clipping what is longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

struct WireError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// No message comes near this; a length beyond it is a corrupt stream.
inline constexpr std::uint32_t kMaxMessage = 16u << 20;

class WireWriter {
public:
    void u8(std::uint8_t v) { put(v); }
    void u32(std::uint32_t v) { put(v); }
    void i32(std::int32_t v) { put(v); }
    void i64(std::int64_t v) { put(v); }
    void f64(double v) { put(v); }
    // At most `most` bytes of `v`: the reader refuses more than that, so the writer clips.
    void text(std::string_view v, std::size_t most) {
        v = v.substr(0, most);
        u32(static_cast<std::uint32_t>(v.size()));
        bytes_.append(v);
    }
    const std::string& bytes() const { return bytes_; }

private:
    template <typename T>
    void put(T v) {
        char raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        bytes_.append(raw, sizeof v);
    }
    std::string bytes_;
};

class WireReader {
public:
    explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return get<std::uint8_t>(); }
    std::uint32_t u32() { return get<std::uint32_t>(); }
    std::int32_t i32() { return get<std::int32_t>(); }
    std::int64_t i64() { return get<std::int64_t>(); }
    double f64() { return get<double>(); }
    std::string text(std::size_t most);
    // A count of items of at least `itemSize` bytes each, checked against `most` and what is left.
    std::uint32_t count(std::uint32_t most, std::size_t itemSize, const char* what);
    bool done() const { return at_ == bytes_.size(); }

private:
    template <typename T>
    T get() {
        if (bytes_.size() - at_ < sizeof(T)) throw WireError("a message ends short");
        T v;
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Bytes as they arrive, cut into messages.
class MessageBuffer {
public:
    void append(const char* data, std::size_t size) { bytes_.append(data, size); }
    // The next whole message, if one has arrived. Throws WireError on a bad length.
    std::optional<std::string> next();

private:
    std::string bytes_;
};

// Writes one message whole (retrying short writes); false when the other side is gone.
bool sendMessage(int fd, std::string_view bytes);
// Reads one message; nothing when the other side closed the stream or the
// deadline passed first (`timedOut` says which). Throws WireError on a bad length.
std::optional<std::string> receiveMessage(int fd, std::optional<std::chrono::steady_clock::time_point> deadline,
                                          bool* timedOut = nullptr);

}  // namespace host
