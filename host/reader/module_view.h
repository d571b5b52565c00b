// A module's image read through the addresses its records hold (addresses at
// the module's preferred base, where the file's pointers already point). Every
// address is checked against the image before a byte is read; an address from
// the file is never turned into a host pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/reader/pe_file.h"
#include "host/reader/record_layouts.h"

namespace host {

class ModuleView {
public:
    explicit ModuleView(const PeFile& file) : file_(file) {}

    const PeFile& file() const { return file_; }
    std::uint32_t base() const { return file_.preferredBase(); }
    bool contains(std::uint32_t address, std::uint32_t size) const;
    std::uint32_t rva(std::uint32_t address) const { return address - base(); }
    const Section* sectionAt(std::uint32_t address) const;  // nullptr outside every section
    // Call only for ranges that contains() accepts.
    std::span<const std::uint8_t> bytes(std::uint32_t address, std::uint32_t size) const;
    std::uint32_t u32(std::uint32_t address) const;
    // NUL-terminated text of at most maxLength characters; nothing when it leaves the image first.
    std::optional<std::string> text(std::uint32_t address, std::size_t maxLength) const;
    // "header+0xc8" style names are built on this: the address relative to another.
    std::string relative(std::uint32_t address, std::uint32_t to, const std::string& toName) const;

private:
    const PeFile& file_;
};

// One record of a known layout at an address inside the image.
class RecordView {
public:
    RecordView(const ModuleView& module, const RecordLayout& layout, std::uint32_t address)
        : module_(&module), layout_(&layout), address_(address) {}

    const RecordLayout& layout() const { return *layout_; }
    std::uint32_t address() const { return address_; }
    std::uint32_t u32(std::string_view field) const;
    std::int32_t i32(std::string_view field) const;
    double f64(std::string_view field) const;
    // Offsets of the bytes no field names that are not 0: host words must be 0 in the file.
    std::vector<std::uint32_t> nonzeroHostBytes() const;

private:
    std::span<const std::uint8_t> at(const Field& field) const;

    const ModuleView* module_;
    const RecordLayout* layout_;
    std::uint32_t address_;
};

}  // namespace host
