// Little-endian reads that never leave their byte range: a bad offset becomes a
// LoadError naming the file, what was being read and where.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "host/reader/load_error.h"

namespace host {

// How an out-of-range read is reported for each kind of byte range.
struct Area {
    std::string_view problem;   // put before what was being read
    std::string_view position;  // put before the offset
    std::string_view beyond;    // where the range went
    std::string_view name;
};

inline constexpr Area kFileArea{"truncated: ", "at ", "past end of file", "file"};
inline constexpr Area kImageArea{"", "at RVA ", "outside image", "image"};
inline constexpr Area kResourceArea{"", "at resource offset ", "outside resource directory", "resource directory"};
inline constexpr Area kBitmapArea{"", "at bitmap offset ", "past the bitmap's end", "bitmap"};

class Bytes {
public:
    Bytes(std::span<const std::uint8_t> bytes, std::string_view fileName, const Area& area)
        : bytes_(bytes), fileName_(fileName), area_(area) {}

    std::string_view fileName() const { return fileName_; }
    std::uint64_t size() const { return bytes_.size(); }
    bool contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::span<const std::uint8_t> range(std::uint64_t offset, std::uint64_t length, std::string_view what) const;
    std::uint16_t u16(std::uint64_t offset, std::string_view what) const { return read<std::uint16_t>(offset, what); }
    std::uint32_t u32(std::uint64_t offset, std::string_view what) const { return read<std::uint32_t>(offset, what); }
    std::int32_t i32(std::uint64_t offset, std::string_view what) const { return read<std::int32_t>(offset, what); }
    // The text up to its terminating zero, at most maxLength bytes before it.
    std::string cString(std::uint64_t offset, std::string_view what, std::size_t maxLength = 4096) const;

private:
    template <typename T>
    T read(std::uint64_t offset, std::string_view what) const {
        T value;
        std::memcpy(&value, range(offset, sizeof value, what).data(), sizeof value);
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::string_view fileName_;
    const Area& area_;
};

}  // namespace host
