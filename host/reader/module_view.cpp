/*
 * Reads numbers, text and record fields out of a module's image by address. Numbers and fields go
 * through ModuleView::bytes, which checks the range with contains() and throws when it fails;
 * text() makes its own check and returns nothing instead. RecordView adds a field's offset to its
 * record's address and reads through the same path.
 */
#include "host/reader/module_view.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/reader/text.h"

namespace host {

bool ModuleView::contains(std::uint32_t address, std::uint32_t size) const {
    // Measured in 64 bits and by what remains, so address plus size cannot wrap. In an image of
    // 0x5000 bytes, offset 0x4ffc has room for 4 bytes and 0x4ffd has not. Size 0 is accepted even
    // at the very end.
    const std::uint64_t offset = std::uint64_t{address} - base();
    return address >= base() && offset <= file_.imageSize() && size <= file_.imageSize() - offset;
}

const Section* ModuleView::sectionAt(std::uint32_t address) const {
    // An address below the base would wrap to a huge offset in rva(), so it is turned away first.
    return address >= base() ? file_.sectionAt(rva(address)) : nullptr;
}

std::span<const std::uint8_t> ModuleView::bytes(std::uint32_t address, std::uint32_t size) const {
    if (!contains(address, size)) throw std::logic_error("read outside the image at " + hexAddress(address));
    return file_.image().subspan(rva(address), size);
}

std::uint32_t ModuleView::u32(std::uint32_t address) const {
    std::uint32_t value;
    std::memcpy(&value, bytes(address, 4).data(), 4);
    return value;
}

std::optional<std::string> ModuleView::text(std::uint32_t address, std::size_t maxLength) const {
    if (!contains(address, 0)) return std::nullopt;
    const auto rest = file_.image().subspan(rva(address));
    // The extra byte leaves room for the NUL: with maxLength 3, "abc" is accepted and "abcd" gives
    // nothing, not a cut text.
    const auto limited = rest.first(std::min(rest.size(), maxLength + 1));
    const auto end = std::ranges::find(limited, std::uint8_t{0});
    if (end == limited.end()) return std::nullopt;
    return std::string(limited.begin(), end);
}

std::string ModuleView::relative(std::uint32_t address, std::uint32_t to, const std::string& toName) const {
    if (address == to) return toName;
    return toName + signedHex(std::int64_t{address} - std::int64_t{to});
}

std::span<const std::uint8_t> RecordView::at(const Field& field) const {
    return module_->bytes(address_ + field.offset, field.size());
}

std::uint32_t RecordView::u32(std::string_view field) const {
    // Copies 4 bytes whatever the field's own size, so the name must be that of a 4-byte field.
    std::uint32_t value;
    std::memcpy(&value, at(layout_->field(field)).data(), 4);
    return value;
}

std::int32_t RecordView::i32(std::string_view field) const {
    std::int32_t value;
    std::memcpy(&value, at(layout_->field(field)).data(), 4);
    return value;
}

double RecordView::f64(std::string_view field) const {
    double value;
    std::memcpy(&value, at(layout_->field(field)).data(), 8);
    return value;
}

// Marks the bytes that fields cover, then collects the offsets of the others that are not 0, in
// rising order. The whole record must lie inside the image, or bytes() throws.
std::vector<std::uint32_t> RecordView::nonzeroHostBytes() const {
    std::vector<bool> named(layout_->size);
    for (const Field& field : layout_->fields)
        for (std::uint32_t i = 0; i < field.size(); ++i) named[field.offset + i] = true;
    const auto bytes = module_->bytes(address_, layout_->size);
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < layout_->size; ++i)
        if (!named[i] && bytes[i] != 0) offsets.push_back(i);
    return offsets;
}

}  // namespace host
