/*
 * Loads a 32-bit i386 PE module into executable memory of this process so that its code can be
 * called. PeImage::load reads the file, checks its headers, maps memory, copies headers and
 * sections, applies relocations, binds imports through the caller's resolver, and lastly collects
 * exports and resources. Two Bytes views carry the data: one addresses the file by offset, the
 * other the mapping by RVA. Each step changes the image the next one reads, so their order is
 * fixed. Errors are thrown as LoadError, and the PeImage that owns the mapping releases it.
 */
#include "host/reader/pe_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <set>

namespace host {
namespace {

constexpr uint16_t kMzSignature = 0x5a4d;
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kI386Machine = 0x14c;
constexpr uint16_t kPe32Magic = 0x10b;
constexpr uint16_t kRelocationsStrippedFlag = 0x0001;
// SizeOfImage comes from the file and decides how much memory is mapped, so it is capped at 64 MiB
// before the mapping is made.
constexpr uint32_t kMaxImageSize = 64u << 20;
constexpr uintmax_t kMaxFileSize = 64u << 20;

// The DOS header stores the file offset of the PE signature at this position.
constexpr uint64_t kLfanewOffset = 0x3c;
constexpr uint64_t kCoffHeaderSize = 20;
constexpr uint64_t kOptionalHeaderFixedSize = 96;  // the PE32 fields before the data directories
constexpr uint64_t kDataDirectorySize = 8;
constexpr uint64_t kSectionHeaderSize = 40;
// Import descriptors have no count; the list is stepped through in strides of this size until one
// is all zero.
constexpr uint64_t kImportDescriptorSize = 20;
constexpr uint64_t kExportDirectorySize = 40;
constexpr uint64_t kRelocationBlockHeaderSize = 8;
constexpr uint64_t kResourceDirectoryHeaderSize = 16;
constexpr uint64_t kResourceEntrySize = 8;
constexpr uint64_t kResourceDataEntrySize = 16;

// Indexes into the optional header's directory array. Those between 2 and 5 are not used by this
// loader.
constexpr uint32_t kExportDirectoryIndex = 0;
constexpr uint32_t kImportDirectoryIndex = 1;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kRelocationDirectoryIndex = 5;

// Absolute entries only pad a relocation block and change nothing, while high-low entries add the
// whole 32-bit displacement to a word.
constexpr unsigned kAbsoluteRelocation = 0;
constexpr unsigned kHighLowRelocation = 3;
constexpr uint32_t kImportByOrdinalFlag = 0x80000000;
constexpr uint32_t kResourceHighBit = 0x80000000;  // named entry, or subdirectory offset
constexpr size_t kResourceLevels = 3;              // type, id, language

std::string toHex(uint64_t value) {
    // Sixteen digits hold the largest 64-bit value. to_chars writes no terminator, so the string
    // is built from the end pointer it returns.
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return "0x" + std::string(digits.data(), end);
}

// Names come from the file: escape them so a crafted one cannot garble or split the one-line message.
std::string printable(std::string_view text) {
    // Counted in input characters. As an escape takes four characters, the result can reach 4 * 64
    // + 3 = 259 with the dots.
    constexpr size_t kMaxShown = 64;
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string shown;
    for (const char c : text.substr(0, kMaxShown)) {
        // char may be signed, in which case a byte such as 0xe9 would be negative and give a wrong
        // index into the digit table.
        const auto byte = static_cast<unsigned char>(c);
        // Bytes outside printable ASCII are escaped, so a line feed becomes \x0a and stays on the
        // message's one line.
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 0xf];
        }
    }
    if (text.size() > kMaxShown) shown += "...";
    return shown;
}

// Does not return, so code after a failed check can rely on the checked condition. Memory and
// mappings held by the callers are released as the exception unwinds.
[[noreturn]] void fail(std::string_view file, const std::string& message) {
    throw LoadError(std::string(file) + ": " + message);
}

// How an out-of-range read is reported for each kind of byte range.
struct Area {
    std::string_view problem;   // put before what was being read
    std::string_view position;  // put before the offset
    std::string_view beyond;    // where the range went
    std::string_view name;
};

// With these words a table that does not fit reads "truncated: section table at 0x200+0x50 past
// end of file (0x210 bytes)".
constexpr Area kFileArea{"truncated: ", "at ", "past end of file", "file"};
constexpr Area kImageArea{"", "at RVA ", "outside image", "image"};
constexpr Area kResourceArea{"", "at resource offset ", "outside resource directory", "resource directory"};

// Little-endian reads that never leave their byte range: a bad offset becomes a LoadError naming what was read.
class Bytes {
public:
    // Keeps views and a reference and owns nothing, so the buffer, the name and the Area must
    // outlive it. The Areas used here are constants at namespace scope.
    Bytes(std::span<uint8_t> bytes, std::string_view fileName, const Area& area)
        : bytes_(bytes), fileName_(fileName), area_(area) {}

    std::string_view fileName() const { return fileName_; }
    uint64_t size() const { return bytes_.size(); }

    // The range check behind the typed reads and writes. The result is writable although the
    // method is const, because const covers the view and not the bytes it refers to.
    std::span<uint8_t> range(uint64_t offset, uint64_t length, std::string_view what) const {
        // Comparing length with what remains avoids offset + length, which could wrap. For 0x100
        // bytes, offset 0xf0 and length 0x20, the remainder is 0x10 and the read is refused. A
        // zero length at the very end is allowed.
        if (offset > bytes_.size() || length > bytes_.size() - offset) {
            fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                                toHex(offset) + "+" + toHex(length) + " " + std::string(area_.beyond) + " (" +
                                toHex(bytes_.size()) + " bytes)");
        }
        return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    }

    uint16_t u16(uint64_t offset, std::string_view what) const {
        uint16_t value;
        // PE fields need not be aligned in the buffer, so the bytes are copied out, not read
        // through a cast pointer. They are taken in the host's byte order, which on x86 matches
        // the file's.
        std::memcpy(&value, range(offset, sizeof value, what).data(), sizeof value);
        return value;
    }

    uint32_t u32(uint64_t offset, std::string_view what) const {
        uint32_t value;
        std::memcpy(&value, range(offset, sizeof value, what).data(), sizeof value);
        return value;
    }

    // Writes into the underlying buffer, which is how relocations and import addresses reach the
    // mapped image.
    void putU32(uint64_t offset, uint32_t value, std::string_view what) const {
        std::memcpy(range(offset, sizeof value, what).data(), &value, sizeof value);
    }

    std::string cString(uint64_t offset, std::string_view what) const {
        // An empty range tests the offset alone. It must come first, since subspan with an offset
        // past the end is undefined behaviour.
        range(offset, 0, what);
        const auto rest = bytes_.subspan(static_cast<size_t>(offset));
        const auto end = std::ranges::find(rest, uint8_t{0});
        // Without a terminator before the end of the area the string is refused, not cut short. An
        // offset exactly at the end also lands here, as nothing is left to search.
        if (end == rest.end()) {
            fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                                toHex(offset) + " runs past end of " + std::string(area_.name));
        }
        return std::string(rest.begin(), end);
    }

private:
    std::span<uint8_t> bytes_;
    std::string_view fileName_;
    const Area& area_;
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;

    // Needs both an address and a size; otherwise the callers treat the table as missing and do
    // nothing or return an empty list.
    bool present() const { return rva != 0 && size != 0; }
};

// One entry of the section table. The name is already escaped for messages, and both sizes are
// kept because mapping and copying need different ones.
struct Section {
    std::string name;
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;

    // Some linkers leave VirtualSize zero; the raw size is then all there is.
    uint32_t mappedSize() const { return virtualSize != 0 ? virtualSize : rawSize; }
    // Drops file padding beyond the mapped size and never reads past the raw data. Raw size 0x400
    // with virtual size 0x350 copies 0x350 bytes; raw size 0x400 with virtual size 0x1000 copies
    // 0x400 and leaves the rest as mapped, which is zero.
    uint32_t copiedSize() const { return std::min(rawSize, mappedSize()); }
};

// What load needs after parsing. parseHeaders guarantees that the header size, entry point and
// sections fit the image, but the directories are only copied and are checked by the functions
// that read them.
struct Headers {
    uint32_t preferredBase;
    uint32_t imageSize;
    uint32_t headerSize;
    uint32_t entryRva;
    bool relocationsStripped;
    DataDirectory exports;
    DataDirectory imports;
    DataDirectory resources;
    DataDirectory relocations;
    std::vector<Section> sections;
};

std::vector<uint8_t> readWholeFile(const std::filesystem::path& file, std::string_view name) {
    // Asking for the size first also turns away directories and missing files with a plain message.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) fail(name, "cannot read: " + error.message());
    // Refused before the buffer is allocated, so an enormous file costs no memory.
    if (size > kMaxFileSize) fail(name, "file of " + toHex(size) + " bytes is too large for a plug-in");
    std::vector<uint8_t> contents(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // Covers both a file that cannot be opened and one that has become shorter since its size was
    // taken. An empty file that opens passes here and is then refused for its missing MZ
    // signature.
    if (!in.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()))) {
        fail(name, "cannot read all " + toHex(size) + " bytes");
    }
    return contents;
}

// Returns the file offset of the COFF file header.
uint64_t locateCoffHeader(const Bytes& file) {
    // Testing the length first gives a file of less than two bytes the same plain answer as one
    // with a wrong signature.
    if (file.size() < sizeof kMzSignature || file.u16(0, "MZ signature") != kMzSignature) {
        fail(file.fileName(), "not a PE file (no MZ signature)");
    }
    const uint32_t peOffset = file.u32(kLfanewOffset, "e_lfanew");
    // The offset was read from the file; this read checks its range as well as the signature found
    // there.
    if (file.u32(peOffset, "PE signature") != kPeSignature) {
        fail(file.fileName(), "not a PE file (no PE signature at " + toHex(peOffset) + ")");
    }
    // Skips the four signature bytes, so e_lfanew 0xf0 gives 0xf4. The 64-bit sum cannot wrap for
    // a large offset.
    return uint64_t{peOffset} + sizeof kPeSignature;
}

DataDirectory readDataDirectory(const Bytes& file, uint64_t optionalHeader, uint32_t count, uint32_t index) {
    // Directories beyond the module's declared count are reported as absent, not read from
    // whatever follows the optional header.
    if (index >= count) return {};
    const uint64_t entry = optionalHeader + kOptionalHeaderFixedSize + kDataDirectorySize * index;
    return {file.u32(entry, "data directory"), file.u32(entry + 4, "data directory")};
}

std::string sectionName(std::span<const uint8_t> field) {
    // A name that fills all eight bytes has no zero to find, and then the whole field is used.
    return printable(std::string(field.begin(), std::ranges::find(field, uint8_t{0})));
}

Section readSection(const Bytes& file, uint64_t header, uint32_t imageSize) {
    // The values are in the struct's member order, which differs from the file's: virtual address
    // at 12, virtual size at 8, raw offset at 20, raw size at 16. Keep the two in step when
    // changing Section.
    Section section{sectionName(file.range(header, 8, "section name")), file.u32(header + 12, "section header"),
                    file.u32(header + 8, "section header"), file.u32(header + 20, "section header"),
                    file.u32(header + 16, "section header")};
    // Sections with no raw data skip the test, because their raw offset may have no meaning.
    if (section.rawSize != 0) file.range(section.rawOffset, section.rawSize, "section " + section.name + " raw data");
    // Uses the mapped size, so a zero VirtualSize is judged by its raw size. The 64-bit sum keeps
    // an address near 4 GiB from wrapping to a small value.
    if (uint64_t{section.virtualAddress} + section.mappedSize() > imageSize) {
        fail(file.fileName(), "section " + section.name + " at RVA " + toHex(section.virtualAddress) + "+" +
                                  toHex(section.mappedSize()) + " outside image (" + toHex(imageSize) + " bytes)");
    }
    return section;
}

// Follows the chain from signature to COFF header, optional header and section table, and refuses
// the file at the first inconsistent value. It runs before memory is mapped, so a bad header costs
// no mapping.
Headers parseHeaders(const Bytes& file) {
    const std::string_view name = file.fileName();
    const uint64_t coff = locateCoffHeader(file);
    file.range(coff, kCoffHeaderSize, "COFF file header");
    const uint16_t machine = file.u16(coff, "machine");
    // The module's code will run directly on this processor, so code for another machine type
    // cannot be accepted.
    if (machine != kI386Machine)
        fail(name, "wrong machine " + toHex(machine) + " (want i386 " + toHex(kI386Machine) + ")");
    const uint16_t sectionCount = file.u16(coff + 2, "section count");
    const uint16_t optionalSize = file.u16(coff + 16, "SizeOfOptionalHeader");
    const uint16_t characteristics = file.u16(coff + 18, "characteristics");

    const uint64_t optional = coff + kCoffHeaderSize;
    const uint16_t magic = file.u16(optional, "optional header magic");
    // The offsets below are those of PE32. The 64-bit format lays out these fields differently and
    // is turned away before they are read.
    if (magic != kPe32Magic) {
        fail(name, "not a PE32 image (optional header magic " + toHex(magic) + ", want " + toHex(kPe32Magic) + ")");
    }
    if (optionalSize < kOptionalHeaderFixedSize) {
        fail(name, "SizeOfOptionalHeader " + toHex(optionalSize) + " too small (want at least " +
                       toHex(kOptionalHeaderFixedSize) + ")");
    }
    file.range(optional, optionalSize, "optional header");
    const uint32_t directoryCount = file.u32(optional + 92, "NumberOfRvaAndSizes");
    // Evaluated in 64 bits, so a very large count cannot wrap and pass. Ten directories, for
    // example, need 96 + 80 = 176 bytes.
    if (kOptionalHeaderFixedSize + kDataDirectorySize * directoryCount > optionalSize) {
        fail(name, "optional header of " + toHex(optionalSize) + " bytes has no room for " +
                       std::to_string(directoryCount) + " data directories");
    }

    Headers headers{};
    headers.entryRva = file.u32(optional + 16, "AddressOfEntryPoint");
    headers.preferredBase = file.u32(optional + 28, "ImageBase");
    headers.imageSize = file.u32(optional + 56, "SizeOfImage");
    headers.headerSize = file.u32(optional + 60, "SizeOfHeaders");
    headers.relocationsStripped = (characteristics & kRelocationsStrippedFlag) != 0;
    if (headers.imageSize == 0 || headers.imageSize > kMaxImageSize) {
        fail(name, "implausible SizeOfImage " + toHex(headers.imageSize) + " (want 1 to " + toHex(kMaxImageSize) + ")");
    }
    // The headers must exist in the file and, by the next test, fit in the image, because both
    // ends are used when they are copied.
    file.range(0, headers.headerSize, "headers (SizeOfHeaders)");
    if (headers.headerSize > headers.imageSize) {
        fail(name,
             "SizeOfHeaders " + toHex(headers.headerSize) + " larger than SizeOfImage " + toHex(headers.imageSize));
    }
    // Zero is accepted here and means that the module has no entry point; entryPoint then returns
    // null.
    if (headers.entryRva >= headers.imageSize) {
        fail(name,
             "entry point RVA " + toHex(headers.entryRva) + " outside image (" + toHex(headers.imageSize) + " bytes)");
    }
    headers.exports = readDataDirectory(file, optional, directoryCount, kExportDirectoryIndex);
    headers.imports = readDataDirectory(file, optional, directoryCount, kImportDirectoryIndex);
    headers.resources = readDataDirectory(file, optional, directoryCount, kResourceDirectoryIndex);
    headers.relocations = readDataDirectory(file, optional, directoryCount, kRelocationDirectoryIndex);

    // Located by the optional header's declared size, so extra bytes after the last directory are
    // skipped correctly.
    const uint64_t sectionTable = optional + optionalSize;
    file.range(sectionTable, kSectionHeaderSize * sectionCount, "section table");
    for (uint64_t i = 0; i < sectionCount; ++i) {
        headers.sections.push_back(readSection(file, sectionTable + kSectionHeaderSize * i, headers.imageSize));
    }
    return headers;
}

size_t pageRounded(size_t size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 0x1234 becomes 0x2000, and 0x2000 stays as it is.
    return (size + page - 1) / page * page;
}

void* mapReadWriteExecute(size_t size) {
    // Anonymous pages start out zeroed, and the loader relies on that for section tails and gaps
    // it does not copy. Asking for all three rights at once lets load patch the image and its code
    // run later without a change of protection. Failure is MAP_FAILED, not null.
    return mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Every load is relocated, so relocation is tested each time: the image never stays at its preferred base, even
// when the kernel happens to offer it.
uint8_t* mapAwayFrom(uint32_t preferredBase, size_t size, std::string_view file) {
    void* mapping = mapReadWriteExecute(size);
    if (reinterpret_cast<uintptr_t>(mapping) == preferredBase) {
        // The second mapping is requested while the first still occupies the preferred base, so
        // the kernel cannot offer that address again. Unmapping first would allow the same address
        // to come back.
        void* elsewhere = mapReadWriteExecute(size);
        munmap(mapping, size);
        mapping = elsewhere;
    }
    // Covers a failure of either request. If the second one failed, the first has already been
    // unmapped, so nothing is left behind when this throws.
    if (mapping == MAP_FAILED) fail(file, "cannot map " + toHex(size) + " bytes of memory for the image");
    return static_cast<uint8_t*>(mapping);
}

// Headers go first and sections follow in table order, so a section that covers header bytes
// replaces them. Ranges are checked on both sides, in the file by offset and in the image by RVA.
void copyHeadersAndSections(const Bytes& file, const Headers& headers, const Bytes& image) {
    std::ranges::copy(file.range(0, headers.headerSize, "headers"),
                      image.range(0, headers.headerSize, "headers").begin());
    for (const Section& section : headers.sections) {
        if (section.copiedSize() == 0) continue;
        const std::string what = "section " + section.name;
        std::ranges::copy(file.range(section.rawOffset, section.copiedSize(), what),
                          image.range(section.virtualAddress, section.copiedSize(), what).begin());
    }
}

void applyRelocation(const Bytes& image, uint32_t pageRva, uint16_t entry, uint32_t delta) {
    const unsigned type = entry >> 12;
    // The page's RVA plus the low twelve bits: entry 0x3010 on page 0x5000 is type 3 at RVA
    // 0x5010.
    const uint64_t target = uint64_t{pageRva} + (entry & 0xfffu);
    if (type == kAbsoluteRelocation) return;
    if (type != kHighLowRelocation) {
        fail(image.fileName(), "unsupported relocation type " + std::to_string(type) + " at RVA " + toHex(target));
    }
    // Unsigned addition wraps, which makes moves to a lower address work too. Moving from
    // 0x10000000 to 0x08000000 gives delta 0xf8000000, and the word 0x10003000 becomes 0x08003000.
    // The word is changed in place, so relocation may run only once over an image.
    image.putU32(target, image.u32(target, "relocation target") + delta, "relocation target");
}

// Returns the size of the block, so the caller can step to the next one.
uint32_t applyRelocationBlock(const Bytes& image, const DataDirectory& table, uint64_t offset, uint32_t delta) {
    const uint64_t block = table.rva + offset;
    const uint32_t pageRva = image.u32(block, "relocation block");
    const uint32_t blockSize = image.u32(block + 4, "relocation block");
    // A size below the header's eight bytes would stall or misalign the caller's walk, and a
    // larger one than remains would run out of the table.
    if (blockSize < kRelocationBlockHeaderSize || offset + blockSize > table.size) {
        fail(image.fileName(), "relocation block at RVA " + toHex(block) + " has bad size " + toHex(blockSize) +
                                   " (relocation directory is " + toHex(table.size) + " bytes)");
    }
    // The block size includes its header, so 0x10 bytes hold (16 - 8) / 2 = 4 entries.
    for (uint64_t entry = block + kRelocationBlockHeaderSize; entry + 2 <= block + blockSize; entry += 2) {
        applyRelocation(image, pageRva, image.u16(entry, "relocation entry"), delta);
    }
    return blockSize;
}

// Adjusts the absolute addresses in the image by delta, the distance from the preferred base to
// the actual mapping.
void relocate(const Bytes& image, const Headers& headers, uint32_t delta) {
    const DataDirectory& table = headers.relocations;
    if (!table.present()) {
        // A missing table has two meanings. With the stripped flag set, addresses that need
        // adjusting can no longer be found, so the module is refused; without it, the module
        // simply lists nothing to adjust.
        if (headers.relocationsStripped) {
            fail(image.fileName(),
                 "no relocations, so it cannot be moved from its preferred base " + toHex(headers.preferredBase));
        }
        return;
    }
    image.range(table.rva, table.size, "relocation directory");
    for (uint64_t offset = 0; offset < table.size;) offset += applyRelocationBlock(image, table, offset, delta);
}

void bindDll(const Bytes& image, uint64_t descriptor, const ImportResolver& resolve, std::vector<Import>& imports) {
    const uint32_t lookupRva = image.u32(descriptor, "import descriptor");
    const uint32_t nameRva = image.u32(descriptor + 12, "import descriptor");
    const uint32_t addressRva = image.u32(descriptor + 16, "import descriptor");
    const std::string dll = image.cString(nameRva, "imported DLL name");
    const std::string shownDll = printable(dll);
    if (addressRva == 0) fail(image.fileName(), "imports from " + shownDll + " have no import address table");
    // When there is no separate lookup table, the address table itself still holds the entries to
    // look up.
    const uint64_t lookup = lookupRva != 0 ? lookupRva : addressRva;
    for (uint64_t i = 0;; ++i) {
        // Read before slot i is written below. That order matters when lookup and address table
        // are the same memory, since the write replaces this entry with an address.
        const uint32_t entry = image.u32(lookup + 4 * i, "import lookup table of " + shownDll);
        if (entry == 0) return;
        // The resolver is asked by DLL and function name, and an ordinal import has no name to
        // give it.
        if ((entry & kImportByOrdinalFlag) != 0) {
            fail(image.fileName(),
                 shownDll + "!#" + std::to_string(entry & 0xffff) + ": import by ordinal not supported");
        }
        // The name follows a two-byte hint, which is of no use here.
        const std::string function = image.cString(uint64_t{entry} + 2, "imported function name from " + shownDll);
        void* address = resolve(dll, function);
        // A null answer stops the load, so a module never runs with a slot that leads nowhere.
        if (address == nullptr) fail(image.fileName(), "unknown import " + shownDll + "!" + printable(function));
        // The module calls imported functions through this slot, so storing the address here
        // completes the link. The address is cut to 32 bits, the width of a slot in PE32.
        image.putU32(addressRva + 4 * i, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)),
                     "import address table of " + shownDll);
        imports.push_back({dll, function});
    }
}

// Works through the descriptors until an all-zero one and returns the imports in the order they
// were bound. Without that terminator the walk fails at the end of the image.
std::vector<Import> bindImports(const Bytes& image, const DataDirectory& directory, const ImportResolver& resolve) {
    std::vector<Import> imports;
    if (!directory.present()) return imports;
    for (uint64_t descriptor = directory.rva;; descriptor += kImportDescriptorSize) {
        const auto fields = image.range(descriptor, kImportDescriptorSize, "import descriptor");
        if (std::ranges::all_of(fields, [](uint8_t byte) { return byte == 0; })) return imports;
        bindDll(image, descriptor, resolve, imports);
    }
}

std::vector<std::pair<std::string, uint32_t>> readExports(const Bytes& image, const DataDirectory& directory) {
    std::vector<std::pair<std::string, uint32_t>> exports;
    if (!directory.present()) return exports;
    image.range(directory.rva, kExportDirectorySize, "export directory");
    const uint32_t functionCount = image.u32(directory.rva + 20, "export directory");
    const uint32_t nameCount = image.u32(directory.rva + 24, "export directory");
    const uint32_t functions = image.u32(directory.rva + 28, "export directory");
    const uint32_t names = image.u32(directory.rva + 32, "export directory");
    const uint32_t ordinals = image.u32(directory.rva + 36, "export directory");
    // The factors are 64-bit, so the table sizes cannot wrap: 0x40000000 entries of four bytes
    // would be 0 in 32 bits. This also bounds the loop below by what fits in the image.
    image.range(functions, 4ull * functionCount, "export address table");
    image.range(names, 4ull * nameCount, "export name table");
    image.range(ordinals, 2ull * nameCount, "export ordinal table");

    for (uint64_t i = 0; i < nameCount; ++i) {
        std::string name = image.cString(image.u32(names + 4 * i, "export name table"), "export name");
        // The ordinal table runs parallel to the names and holds a zero-based index into the
        // address table, which need not equal the name's own position.
        const uint16_t index = image.u16(ordinals + 2 * i, "export ordinal table");
        if (index >= functionCount) {
            fail(image.fileName(), "export " + printable(name) + " has ordinal index " + std::to_string(index) +
                                       " beyond the export address table (" + std::to_string(functionCount) +
                                       " entries)");
        }
        const uint32_t rva = image.u32(functions + 4ull * index, "export address table");
        // An address inside the export directory is a forwarder string naming another DLL's export.
        if (rva >= directory.rva && rva - directory.rva < directory.size) continue;
        if (rva >= image.size()) {
            fail(image.fileName(), "export " + printable(name) + " at RVA " + toHex(rva) + " outside image (" +
                                       toHex(image.size()) + " bytes)");
        }
        // The RVA is stored, not an address; exportByName adds the mapping's base. Having passed
        // the test above, it lies inside the image.
        exports.emplace_back(std::move(name), rva);
    }
    return exports;
}

// Walks the type → id → language tree, keeping numbered entries; the gauges name none of theirs.
class ResourceTreeReader {
public:
    // Subdirectory and data entry offsets are relative to the tree, while the data itself is
    // addressed by RVA, hence the two views.
    ResourceTreeReader(const Bytes& image, const Bytes& tree) : image_(image), tree_(tree) {}

    // Starts at the root table at offset 0. The result is moved out and visited_ is kept, so a
    // reader serves one call.
    std::vector<Resource> read() {
        readDirectory(0, 0, {});
        return std::move(found_);
    }

private:
    using Ids = std::array<uint32_t, kResourceLevels>;

    static std::string describe(const Ids& ids, size_t level) {
        static constexpr std::array<std::string_view, kResourceLevels> kLabels{"type", "id", "language"};
        std::string text = "resource";
        for (size_t i = 0; i <= level; ++i) text += " " + std::string(kLabels[i]) + " " + std::to_string(ids[i]);
        return text;
    }

    // Each level sets its own slot in its copy of ids, so when readData is reached the array holds
    // the full path of type, id and language.
    void readDirectory(uint64_t offset, size_t level, Ids ids) {
        // A table reached twice means a loop or shared subtree; walking it again could multiply the work endlessly.
        if (!visited_.insert(offset).second) {
            fail(tree_.fileName(), "resource directory at resource offset " + toHex(offset) + " is referenced twice");
        }
        // The counts of named and numbered entries are added because both lie in one array, and
        // the range check must cover it all.
        const uint64_t entryCount =
            uint64_t{tree_.u16(offset + 12, "resource directory")} + tree_.u16(offset + 14, "resource directory");
        tree_.range(offset, kResourceDirectoryHeaderSize + kResourceEntrySize * entryCount, "resource directory");
        for (uint64_t i = 0; i < entryCount; ++i) {
            const uint64_t entry = offset + kResourceDirectoryHeaderSize + kResourceEntrySize * i;
            const uint32_t nameOrId = tree_.u32(entry, "resource directory entry");
            const uint32_t target = tree_.u32(entry + 4, "resource directory entry");
            if ((nameOrId & kResourceHighBit) != 0) continue;
            ids[level] = nameOrId;
            readEntry(target, level, ids);
        }
    }

    void readEntry(uint32_t target, size_t level, const Ids& ids) {
        const bool isDirectory = (target & kResourceHighBit) != 0;
        // For three levels this is true at 0 and 1 and false at 2. A tree that is deeper or
        // shallower is refused, which also keeps ids[level] within the array.
        const bool wantDirectory = level + 1 < kResourceLevels;
        if (isDirectory != wantDirectory) {
            fail(tree_.fileName(), describe(ids, level) + ": " +
                                       (wantDirectory ? "data entry where a subdirectory belongs"
                                                      : "subdirectory where a data entry belongs"));
        }
        if (isDirectory) {
            // The high bit only marks a subdirectory and is removed to get the offset within the
            // tree.
            readDirectory(target & ~kResourceHighBit, level + 1, ids);
        } else {
            readData(target, ids);
        }
    }

    void readData(uint64_t offset, const Ids& ids) {
        tree_.range(offset, kResourceDataEntrySize, "resource data entry");
        // An RVA in the image, not an offset in the tree, so the data is range-checked against the
        // image.
        const uint32_t rva = tree_.u32(offset, "resource data entry");
        const uint32_t size = tree_.u32(offset + 4, "resource data entry");
        const std::string what = "data of " + describe(ids, kResourceLevels - 1);
        found_.push_back({ids[0], ids[1], ids[2], image_.range(rva, size, what)});
    }

    const Bytes& image_;
    const Bytes& tree_;
    std::set<uint64_t> visited_;
    std::vector<Resource> found_;
};

std::vector<Resource> readResources(const Bytes& image, const DataDirectory& directory) {
    if (!directory.present()) return {};
    // The view ends where the directory does, so a bad offset in the tree is reported instead of
    // reading neighbouring sections.
    const Bytes tree(image.range(directory.rva, directory.size, "resource directory"), image.fileName(), kResourceArea);
    return ResourceTreeReader(image, tree).read();
}

}  // namespace

PeImage::PeImage(std::filesystem::path file, uint32_t preferredBase, uint32_t imageSize, uint32_t entryRva)
    : path_(std::move(file)),
      mappingSize_(pageRounded(imageSize)),
      preferredBase_(preferredBase),
      imageSize_(imageSize),
      entryRva_(entryRva) {
    // If this throws, the destructor does not run, and that is fine because mapAwayFrom leaves no
    // mapping behind on failure.
    mapping_ = mapAwayFrom(preferredBase, mappingSize_, path_.filename().string());
}

// Ends the life of the module's code and data. Pointers obtained from at, entryPoint or
// exportByName must not be used after this.
PeImage::~PeImage() {
    munmap(mapping_, mappingSize_);
}

std::unique_ptr<PeImage> PeImage::load(const std::filesystem::path& file, const ImportResolver& resolve) {
    const std::string name = file.filename().string();
    std::vector<uint8_t> contents = readWholeFile(file, name);
    const Bytes fileBytes(contents, name, kFileArea);
    const Headers headers = parseHeaders(fileBytes);

    // From here on the object owns the mapping, so an exception in one of the steps below unmaps
    // it.
    std::unique_ptr<PeImage> image(new PeImage(file, headers.preferredBase, headers.imageSize, headers.entryRva));
    // Limited to SizeOfImage, not to the page-rounded mapping, so an RVA in the spare tail of the
    // last page is still reported as outside.
    const Bytes imageBytes({image->mapping_, headers.imageSize}, name, kImageArea);
    copyHeadersAndSections(fileBytes, headers, imageBytes);
    // Relocation comes after the copy, which supplies the words to adjust, and before binding, so
    // no fixup can alter a resolved import address. The difference is taken modulo 2^32, so it is
    // right for moves in both directions.
    relocate(imageBytes, headers, image->base() - headers.preferredBase);
    image->imports_ = bindImports(imageBytes, headers.imports, resolve);
    image->exports_ = readExports(imageBytes, headers.exports);
    image->resources_ = readResources(imageBytes, headers.resources);
    return image;
}

// Does no range check, so the caller must pass an RVA inside the image. The entry point and
// exports used here were tested during load.
uint8_t* PeImage::at(uint32_t rva) const {
    return mapping_ + rva;
}

uint32_t PeImage::base() const {
    // Keeps 32 bits, matching the width of the addresses in the image that the relocation step
    // adjusts.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping_));
}

uint32_t PeImage::preferredBase() const {
    return preferredBase_;
}

uint32_t PeImage::imageSize() const {
    // The size from the header, which can be smaller than the mapping because that is rounded up
    // to whole pages.
    return imageSize_;
}

void* PeImage::entryPoint() const {
    // RVA 0 is the start of the headers and not code, so it serves as the mark for a missing entry
    // point.
    return entryRva_ != 0 ? at(entryRva_) : nullptr;
}

// The comparison is case-sensitive and the first match wins. Null means the name is unknown, or is
// a forwarder, which readExports leaves out.
void* PeImage::exportByName(std::string_view name) const {
    const auto found =
        std::ranges::find(exports_, name, [](const auto& entry) { return std::string_view(entry.first); });
    return found != exports_.end() ? at(found->second) : nullptr;
}

std::vector<std::string> PeImage::exportNames() const {
    std::vector<std::string> names;
    for (const auto& entry : exports_) names.push_back(entry.first);
    return names;
}

const std::vector<Import>& PeImage::imports() const {
    return imports_;
}

std::vector<Resource> PeImage::resources() const {
    return resources_;
}

// All three numbers must match, so a resource present only in another language gives null. The
// pointer refers into resources_ and must not outlive this object.
const Resource* PeImage::findResource(uint32_t type, uint32_t id, uint32_t language) const {
    const auto found = std::ranges::find_if(resources_, [&](const Resource& resource) {
        return resource.type == type && resource.id == id && resource.language == language;
    });
    return found != resources_.end() ? &*found : nullptr;
}

bool PeImage::contains(const void* address, size_t length) const {
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mapping_);
    // Subtracts only after start >= begin is known, and compares length with what remains, so no
    // sum can wrap. In an image of 0x5000 bytes, offset 0x4ff0 with length 0x20 is refused, as
    // 0x10 bytes remain. A zero length at the very end counts as inside.
    return start >= begin && start - begin <= imageSize_ && length <= imageSize_ - (start - begin);
}

const std::filesystem::path& PeImage::path() const {
    return path_;
}

}  // namespace host
