/*
 * Decodes length-prefixed fields of a message; text relies on count to bound the length before
 * copying.
 */
#include "host/runner/wire.h"

namespace host {

std::string WireReader::text(std::size_t most) {
    const std::uint32_t size = count(std::uint32_t(most), 1, "text");
    std::string out(bytes_.substr(at_, size));
    at_ += size;
    return out;
}

std::uint32_t WireReader::count(std::uint32_t most, std::size_t itemSize, const char* what) {
    const std::uint32_t n = u32();
    if (n > most) throw WireError(std::string("a message holds more ") + what + " than any gauge has");
    // Widened to 64 bits so the product cannot wrap where size_t has 32.
    if (std::uint64_t(n) * itemSize > bytes_.size() - at_) throw WireError("a message ends short");
    return n;
}

}  // namespace host
