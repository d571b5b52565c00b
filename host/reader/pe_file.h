// A 32-bit Windows module read from its file without running any of it: the
// headers and sections, the image laid out in a buffer at its preferred base,
// its base relocations, imports, exports and resources. Every read of the file
// is bounds-checked, and every count it gives is limited, so a bad file costs
// little and gets one line naming what is wrong and where.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/reader/load_error.h"

namespace host {

struct Section {
    std::string name;  // printable
    std::uint32_t rva = 0;
    std::uint32_t size = 0;  // as mapped
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t characteristics = 0;

    bool readable() const { return (characteristics & 0x40000000u) != 0; }
    bool writable() const { return (characteristics & 0x80000000u) != 0; }
    bool executable() const { return (characteristics & 0x20000000u) != 0; }
    bool contains(std::uint32_t at) const { return at >= rva && at - rva < size; }
};

struct Import {
    std::string dll;       // as written in the file
    std::string function;  // empty when imported by ordinal
    std::uint16_t ordinal = 0;
    std::uint32_t slotRva = 0;  // where the loader writes the function's address

    std::string shown() const;  // "KERNEL32.dll!LoadLibraryA", or "dll!#12" by ordinal
};

struct Export {
    std::string name;
    std::uint32_t rva = 0;
};

struct Resource {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t language = 0;
    std::span<const std::uint8_t> data;  // inside the image buffer
};

class PeFile {
public:
    // `shownName` is how messages name the file: the path as the user gave it.
    static PeFile read(const std::filesystem::path& file);
    static PeFile parse(std::string shownName, std::span<const std::uint8_t> contents);

    PeFile(const PeFile&) = delete;
    PeFile& operator=(const PeFile&) = delete;
    PeFile(PeFile&&) = default;
    PeFile& operator=(PeFile&&) = default;

    const std::string& name() const { return name_; }
    std::uint32_t preferredBase() const { return preferredBase_; }
    std::uint32_t imageSize() const { return static_cast<std::uint32_t>(image_.size()); }
    std::uint32_t headerSize() const { return headerSize_; }
    std::uint32_t entryRva() const { return entryRva_; }  // 0 when the module has no entry point
    bool relocationsStripped() const { return relocationsStripped_; }

    // The image as the loader lays it out at its preferred base, where it needs no relocation.
    std::span<const std::uint8_t> image() const { return image_; }
    const std::vector<Section>& sections() const { return sections_; }
    const Section* sectionAt(std::uint32_t rva) const;  // nullptr in the headers or a gap
    // The RVAs of the 32-bit words a move from the preferred base adjusts, in order.
    const std::vector<std::uint32_t>& relocations() const { return relocations_; }
    bool relocated(std::uint32_t rva) const;
    const std::vector<Import>& imports() const { return imports_; }
    const std::vector<Export>& exports() const { return exports_; }  // forwarded exports left out
    const Export* findExport(std::string_view name) const;
    const std::vector<Resource>& resources() const { return resources_; }  // numbered entries only
    const Resource* findResource(std::uint32_t type, std::uint32_t id) const;  // any language

private:
    PeFile() = default;

    std::string name_;
    std::uint32_t preferredBase_ = 0;
    std::uint32_t headerSize_ = 0;
    std::uint32_t entryRva_ = 0;
    bool relocationsStripped_ = false;
    std::vector<std::uint8_t> image_;
    std::vector<Section> sections_;
    std::vector<std::uint32_t> relocations_;
    std::vector<Import> imports_;
    std::vector<Export> exports_;
    std::vector<Resource> resources_;
};

}  // namespace host
