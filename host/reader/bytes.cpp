/*
 * Checks an offset and length against the byte range before handing out a part of it, and words
 * the failure from the Area given at construction. The fixed-size reads of the class go through
 * range() as well, so this is where their bounds are enforced.
 */
#include "host/reader/bytes.h"

#include <algorithm>

#include "host/reader/text.h"

namespace host {

std::span<const std::uint8_t> Bytes::range(std::uint64_t offset, std::uint64_t length, std::string_view what) const {
    if (!contains(offset, length)) {
        fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                            hex(offset) + "+" + hex(length) + " " + std::string(area_.beyond) + " (" +
                            hex(bytes_.size()) + " bytes)");
    }
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

std::string Bytes::cString(std::uint64_t offset, std::string_view what, std::size_t maxLength) const {
    // A zero-length check is enough to make the subspan valid. An offset equal to the size passes
    // and fails below, as text without an end.
    range(offset, 0, what);
    const auto rest = bytes_.subspan(static_cast<std::size_t>(offset));
    // One byte more than maxLength leaves room for the terminating zero, so a text of exactly
    // maxLength bytes is accepted.
    const auto limited = rest.first(std::min(rest.size(), maxLength + 1));
    const auto end = std::ranges::find(limited, std::uint8_t{0});
    if (end == limited.end()) {
        fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                            hex(offset) +
                            (limited.size() < rest.size() ? " has no end within " + std::to_string(maxLength) + " bytes"
                                                           : " runs past end of " + std::string(area_.name)));
    }
    return std::string(limited.begin(), end);
}

}  // namespace host
