// A module mapped into this process to be run, as the Windows loader maps it:
// away from its preferred base with its relocations applied, its imports bound
// to the host's stand-ins, and each section protected as its header asks (code
// read and execute, read-only data read-only, headers read-only). The module
// must have been read (PeFile) first; mapping runs nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "host/reader/pe_file.h"

namespace host {

// Returns the host's stand-in for an import, or nullptr when there is none.
using ImportResolver = std::function<void*(std::string_view dll, std::string_view function)>;

class MappedImage {
public:
    // Throws LoadError naming an import the host does not provide.
    static std::unique_ptr<MappedImage> map(PeFile file, const ImportResolver& resolve);
    ~MappedImage();
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    const PeFile& file() const { return file_; }
    const std::string& name() const { return file_.name(); }
    std::uint32_t base() const;
    std::uint32_t size() const { return file_.imageSize(); }
    std::uint32_t preferredBase() const { return file_.preferredBase(); }
    void* at(std::uint32_t rva) const { return mapping_ + rva; }
    void* entryPoint() const;                         // nullptr when the module has none
    void* exportByName(std::string_view name) const;  // nullptr when absent

    // The whole range lies inside the image.
    bool contains(const void* address, std::size_t length) const;
    // The range lies inside sections mapped writable; code is where executable sections are.
    bool writable(const void* address, std::size_t length) const;
    bool isCode(std::uint32_t address) const;
    // "image+0x1234" for an address inside the image, the address otherwise.
    std::string placeOf(std::uint32_t address) const;

private:
    explicit MappedImage(PeFile file);

    PeFile file_;
    std::uint8_t* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

}  // namespace host
