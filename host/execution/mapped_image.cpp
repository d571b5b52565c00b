/*
 * Builds the runnable copy of a module in a fresh private mapping. MappedImage::map does the work
 * in a fixed order: copy the file's image in, add the base difference at each relocation, fill the
 * import slots, and only then set page protections and register the range as gauge code. A failure
 * on the way throws, and the half-built image is freed by its destructor. The query methods
 * afterwards compare addresses with the mapping's range and with the section table kept in the
 * file.
 */
#include "host/execution/mapped_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/reader/text.h"
#include "host/execution/containment.h"

namespace host {
namespace {

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// Rounds up to whole pages: with 4096-byte pages, 9029 bytes become 13124 / 4096 = 3 pages, or
// 12288 bytes.
std::size_t pageRounded(std::size_t size) { return (size + pageSize() - 1) / pageSize() * pageSize(); }

void* mapReadWrite(std::size_t size) {
    return mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Every load is relocated, so relocation is exercised each time: the image never stays at its preferred base,
// even when the kernel happens to offer it.
std::uint8_t* mapAwayFrom(std::uint32_t preferredBase, std::size_t size, std::string_view file) {
    void* mapping = mapReadWrite(size);
    if (reinterpret_cast<std::uintptr_t>(mapping) == preferredBase) {
        // The first mapping is held until the second exists, so the kernel cannot hand out the
        // same address twice. If the second fails, the first is still released and the check below
        // sees MAP_FAILED.
        void* elsewhere = mapReadWrite(size);
        munmap(mapping, size);
        mapping = elsewhere;
    }
    if (mapping == MAP_FAILED) fail(file, "cannot map " + hex(size) + " bytes of memory for the image");
    return static_cast<std::uint8_t*>(mapping);
}

int protectionOf(const Section& section) {
    return (section.readable() ? PROT_READ : 0) | (section.writable() ? PROT_WRITE : 0) |
           (section.executable() ? PROT_EXEC : 0);
}

// Headers read-only, each section as its header asks, the rest of the image inaccessible. Where sections share a
// page, the page gets what either asks for.
void protectSections(std::uint8_t* mapping, std::size_t mappingSize, const PeFile& file) {
    const std::size_t page = pageSize();
    std::vector<int> protection(mappingSize / page, PROT_NONE);
    for (std::size_t p = 0; p * page < file.headerSize(); ++p) protection[p] = PROT_READ;
    for (const Section& section : file.sections()) {
        // Without this, an empty section that starts inside a page would still change that page:
        // at rva 0x1800 the loop below would accept page 1, since 0x1000 < 0x1800.
        if (section.size == 0) continue;
        // Starts at the page holding the section's first byte: rva 0x1800 with size 0x1000 covers
        // pages 1 and 2, as 0x2000 < 0x2800 but 0x3000 is not.
        for (std::size_t p = section.rva / page; p * page < std::size_t{section.rva} + section.size; ++p)
            protection[p] |= protectionOf(section);
    }
    // Neighbouring pages with equal protection are joined into one mprotect call.
    for (std::size_t p = 0; p < protection.size();) {
        std::size_t end = p;
        while (end < protection.size() && protection[end] == protection[p]) ++end;
        // A section left writable or executable against its header is not the image Windows would map.
        if (mprotect(mapping + p * page, (end - p) * page, protection[p]) != 0)
            fail(file.name(), "cannot protect the image's sections at " + hex(p * page) + ": " + std::strerror(errno));
        p = end;
    }
}

}  // namespace

MappedImage::MappedImage(PeFile file)
    : file_(std::move(file)), mappingSize_(pageRounded(file_.imageSize())) {
    mapping_ = mapAwayFrom(file_.preferredBase(), mappingSize_, file_.name());
}

MappedImage::~MappedImage() {
    // The range is withdrawn while it is still mapped, before its addresses can be reused. This
    // also runs when map throws before registering the image.
    forgetGaugeCode(base());
    munmap(mapping_, mappingSize_);
}

std::unique_ptr<MappedImage> MappedImage::map(PeFile file, const ImportResolver& resolve) {
    // An empty relocation list alone is accepted: such an image may simply hold no absolute
    // addresses. Only stripped relocations make moving it impossible.
    if (file.relocations().empty() && file.relocationsStripped())
        fail(file.name(), "no relocations, so it cannot be moved from its preferred base " + hex(file.preferredBase()));
    std::unique_ptr<MappedImage> image(new MappedImage(std::move(file)));
    // The file was moved into the image, so from here on it must be read through this reference
    // and not through the parameter.
    const PeFile& pe = image->file_;
    std::memcpy(image->mapping_, pe.image().data(), pe.imageSize());

    // Unsigned arithmetic wraps, so moving down works too: from 0x10000000 to 0x0F000000 the delta
    // is 0xFF000000, and 0x10001234 becomes 0x0F001234.
    const std::uint32_t delta = image->base() - pe.preferredBase();
    for (const std::uint32_t rva : pe.relocations()) {
        std::uint32_t word;
        // Copied by memcpy because a relocated word need not be aligned.
        std::memcpy(&word, image->mapping_ + rva, 4);
        word += delta;
        std::memcpy(image->mapping_ + rva, &word, 4);
    }
    for (const Import& import : pe.imports()) {
        // An import without a function name is refused without asking the resolver.
        void* address = import.function.empty() ? nullptr : resolve(import.dll, import.function);
        if (address == nullptr) fail(pe.name(), "unknown import " + import.shown());
        const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
        std::memcpy(image->mapping_ + import.slotRva, &value, 4);
    }
    // Must follow the writes above, since relocated words and import slots may lie in sections
    // that become read-only.
    protectSections(image->mapping_, image->mappingSize_, pe);
    registerGaugeCode(image->base(), image->size());
    return image;
}

std::uint32_t MappedImage::base() const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(mapping_));
}

void* MappedImage::entryPoint() const { return file_.entryRva() != 0 ? at(file_.entryRva()) : nullptr; }

void* MappedImage::exportByName(std::string_view name) const {
    const Export* found = file_.findExport(name);
    return found != nullptr ? at(found->rva) : nullptr;
}

bool MappedImage::contains(const void* address, std::size_t length) const {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mapping_);
    // Compares by subtraction because start + length could wrap. In an image of 0x3000 bytes,
    // offset 0x2FF0 admits a length of 0x10 but not 0x11; an empty range exactly at the end is
    // accepted.
    return start >= begin && start - begin <= size() && length <= size() - (start - begin);
}

bool MappedImage::writable(const void* address, std::size_t length) const {
    if (!contains(address, length)) return false;
    const auto rva = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) - base());
    const Section* section = file_.sectionAt(rva);
    // The range must fit in the one section where it starts; running on into a neighbour gives
    // false even if that one is writable.
    return section != nullptr && section->writable() && length <= section->size - (rva - section->rva);
}

bool MappedImage::isCode(std::uint32_t address) const {
    if (address < base() || address - base() >= size()) return false;
    const Section* section = file_.sectionAt(address - base());
    return section != nullptr && section->executable();
}

std::string MappedImage::placeOf(std::uint32_t address) const {
    if (address >= base() && address - base() < size()) return "image+" + hex(address - base());
    return hexAddress(address);
}

}  // namespace host
