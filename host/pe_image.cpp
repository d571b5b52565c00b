/*
 * Loads a 32-bit Windows PE file into executable memory of the host process, doing itself what the
 * Windows loader would do. PeImage::load reads the whole file, checks its headers, copies headers
 * and sections to their RVAs in a fresh mapping, adjusts the addresses listed in the relocation
 * table, fills the import tables with the caller's functions and then gathers exports and
 * resources. The steps after the copy read the mapped image and no longer the file, so their order
 * matters. File and image are both read through Bytes, which checks each access and turns a bad
 * one into a LoadError. The entry point is only handed out, not called.
 */
#include "pe_image.h"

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

constexpr uint16_t mzSignature = 0x5a4d;
constexpr uint32_t peSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t i386Machine = 0x14c;
constexpr uint16_t pe32Magic = 0x10b;
constexpr uint16_t relocationsStrippedFlag = 0x0001;
// Both limits are 64 MiB and are tested before the matching allocation, so a corrupt size cannot
// ask for gigabytes.
constexpr uint32_t maxImageSize = 64u << 20;
constexpr uintmax_t maxFileSize = 64u << 20;

// These are 64 bits wide so that sums of them with 32-bit fields from the file cannot wrap around
// before they are range-checked.
constexpr uint64_t lfanewOffset = 0x3c;
constexpr uint64_t coffHeaderSize = 20;
constexpr uint64_t optionalHeaderFixedSize = 96;  // the PE32 fields before the data directories
constexpr uint64_t dataDirectorySize = 8;
constexpr uint64_t sectionHeaderSize = 40;
constexpr uint64_t importDescriptorSize = 20;
constexpr uint64_t exportDirectorySize = 40;
constexpr uint64_t relocationBlockHeaderSize = 8;
constexpr uint64_t resourceDirectoryHeaderSize = 16;
constexpr uint64_t resourceEntrySize = 8;
constexpr uint64_t resourceDataEntrySize = 16;

constexpr uint32_t exportDirectoryIndex = 0;
constexpr uint32_t importDirectoryIndex = 1;
constexpr uint32_t resourceDirectoryIndex = 2;
constexpr uint32_t relocationDirectoryIndex = 5;

constexpr unsigned absoluteRelocation = 0;
constexpr unsigned highLowRelocation = 3;
constexpr uint32_t importByOrdinalFlag = 0x80000000;
constexpr uint32_t resourceHighBit = 0x80000000;  // named entry, or subdirectory offset
constexpr size_t resourceLevels = 3;              // type, id, language

// Sixteen characters hold any 64-bit value in base 16, so to_chars cannot run out of room and its
// error code needs no test.
std::string hex(uint64_t value) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    return "0x" + std::string(digits.data(), end);
}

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

// A file of 0x20 bytes that ends before the PE offset is reported as "truncated: e_lfanew at
// 0x3c+0x4 past end of file (0x20 bytes)".
constexpr Area fileArea{"truncated: ", "at ", "past end of file", "file"};
constexpr Area imageArea{"", "at RVA ", "outside image", "image"};
constexpr Area resourceArea{"", "at resource offset ", "outside resource directory", "resource directory"};

// Little-endian reads that never leave their byte range: a bad offset becomes a LoadError naming what was read.
class Bytes {
public:
    Bytes(std::span<uint8_t> bytes, std::string_view fileName, const Area& area)
        : bytes_(bytes), fileName_(fileName), area_(area) {}

    std::string_view fileName() const { return fileName_; }
    uint64_t size() const { return bytes_.size(); }

    std::span<uint8_t> range(uint64_t offset, uint64_t length, std::string_view what) const {
        // The offset is tested first so that the subtraction cannot wrap below zero, while offset
        // + length could overflow. In 16 bytes, 12+4 passes and 13+4 fails; an empty range right
        // at the end passes.
        if (offset > bytes_.size() || length > bytes_.size() - offset) {
            fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                                hex(offset) + "+" + hex(length) + " " + std::string(area_.beyond) + " (" +
                                hex(bytes_.size()) + " bytes)");
        }
        return bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    }

    uint16_t u16(uint64_t offset, std::string_view what) const {
        uint16_t value;
        // Copied rather than read through a cast pointer, because the offset need not be aligned.
        // The bytes are taken in the host's order, so the host must be little-endian too.
        std::memcpy(&value, range(offset, sizeof value, what).data(), sizeof value);
        return value;
    }

    uint32_t u32(uint64_t offset, std::string_view what) const {
        uint32_t value;
        std::memcpy(&value, range(offset, sizeof value, what).data(), sizeof value);
        return value;
    }

    // Const although it writes: the reader itself stays the same, only the bytes its span points
    // to change.
    void putU32(uint64_t offset, uint32_t value, std::string_view what) const {
        std::memcpy(range(offset, sizeof value, what).data(), &value, sizeof value);
    }

    std::string cString(uint64_t offset, std::string_view what) const {
        // A range of length zero checks the offset alone, since subspan is undefined for an offset
        // beyond the end.
        range(offset, 0, what);
        const auto rest = bytes_.subspan(static_cast<size_t>(offset));
        const auto end = std::ranges::find(rest, uint8_t{0});
        if (end == rest.end()) {
            fail(fileName_, std::string(area_.problem) + std::string(what) + " " + std::string(area_.position) +
                                hex(offset) + " runs past end of " + std::string(area_.name));
        }
        return std::string(rest.begin(), end);
    }

private:
    // The reader owns neither the bytes nor the name; both must outlive it.
    std::span<uint8_t> bytes_;
    std::string_view fileName_;
    // Kept by reference, so an Area must outlive its readers; the three constants above last for
    // the whole program.
    const Area& area_;
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;

    // Either field being zero counts as absent. readDataDirectory returns such an entry for an
    // index beyond the header's count.
    bool present() const { return rva != 0 && size != 0; }
};

struct Section {
    std::string name;
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;

    // Some linkers leave VirtualSize zero; the raw size is then all there is.
    uint32_t mappedSize() const { return virtualSize != 0 ? virtualSize : rawSize; }
    // Raw data may be padded past the virtual size: with 0x200 raw and 0x1a4 virtual bytes, 0x1a4
    // are copied. With 0x200 raw and 0x1000 virtual, 0x200 are copied and the rest stays zero, as
    // the fresh mapping delivers it.
    uint32_t copiedSize() const { return std::min(rawSize, mappedSize()); }
};

// What parseHeaders has read and checked. The header size fits both the file and the image, and
// the entry point and the sections lie within the image. The data directories are stored as
// written; the code that uses each one checks it.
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

std::vector<uint8_t> readWholeFile(const std::filesystem::path& file) {
    // Asking for the size first also turns away directories and missing files with a plain message.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error) fail(file.string(), "cannot read: " + error.message());
    if (size > maxFileSize) fail(file.string(), "file of " + hex(size) + " bytes is too large for a plug-in");
    std::vector<uint8_t> contents(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // A file that shrank after its size was taken is an error rather than an image with a tail of
    // zeros. An empty file passes here and fails at the MZ signature.
    if (!in.read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()))) {
        fail(file.string(), "cannot read all " + hex(size) + " bytes");
    }
    return contents;
}

// Returns the file offset of the COFF file header.
uint64_t locateCoffHeader(const Bytes& file) {
    // The size is tested first so that a file of fewer than two bytes is reported as not being a
    // PE file instead of as truncated.
    if (file.size() < sizeof mzSignature || file.u16(0, "MZ signature") != mzSignature) {
        fail(file.fileName(), "not a PE file (no MZ signature)");
    }
    const uint32_t peOffset = file.u32(lfanewOffset, "e_lfanew");
    if (file.u32(peOffset, "PE signature") != peSignature) {
        fail(file.fileName(), "not a PE file (no PE signature at " + hex(peOffset) + ")");
    }
    return uint64_t{peOffset} + sizeof peSignature;
}

DataDirectory readDataDirectory(const Bytes& file, uint64_t optionalHeader, uint32_t count, uint32_t index) {
    // A header may declare fewer directories than the loader asks for. Those missing read as
    // absent, instead of taking whatever follows for an entry.
    if (index >= count) return {};
    // For the relocation directory, index 5, the entry starts 96 + 8 * 5 = 136 bytes into the
    // optional header.
    const uint64_t entry = optionalHeader + optionalHeaderFixedSize + dataDirectorySize * index;
    return {file.u32(entry, "data directory"), file.u32(entry + 4, "data directory")};
}

std::string sectionName(std::span<const uint8_t> field) {
    // A name of eight characters fills the field without a terminator; find then returns the end
    // and all eight are kept.
    return std::string(field.begin(), std::ranges::find(field, uint8_t{0}));
}

Section readSection(const Bytes& file, uint64_t header, uint32_t imageSize) {
    // Read in the order in which Section declares its members, which differs from the file's: the
    // virtual address at 12 comes before the virtual size at 8.
    Section section{sectionName(file.range(header, 8, "section name")), file.u32(header + 12, "section header"),
                    file.u32(header + 8, "section header"), file.u32(header + 20, "section header"),
                    file.u32(header + 16, "section header")};
    // With no raw data there is nothing to copy and the raw offset may hold anything, so it is
    // left unchecked.
    if (section.rawSize != 0) file.range(section.rawOffset, section.rawSize, "section " + section.name + " raw data");
    // Added in 64 bits, since an address near 4 GiB plus the size would wrap in 32 bits and seem
    // to fit.
    if (uint64_t{section.virtualAddress} + section.mappedSize() > imageSize) {
        fail(file.fileName(), "section " + section.name + " at RVA " + hex(section.virtualAddress) + "+" +
                                  hex(section.mappedSize()) + " outside image (" + hex(imageSize) + " bytes)");
    }
    return section;
}

Headers parseHeaders(const Bytes& file) {
    const std::string_view name = file.fileName();
    const uint64_t coff = locateCoffHeader(file);
    file.range(coff, coffHeaderSize, "COFF file header");
    const uint16_t machine = file.u16(coff, "machine");
    if (machine != i386Machine) fail(name, "wrong machine " + hex(machine) + " (want i386 " + hex(i386Machine) + ")");
    const uint16_t sectionCount = file.u16(coff + 2, "section count");
    const uint16_t optionalSize = file.u16(coff + 16, "SizeOfOptionalHeader");
    const uint16_t characteristics = file.u16(coff + 18, "characteristics");

    const uint64_t optional = coff + coffHeaderSize;
    const uint16_t magic = file.u16(optional, "optional header magic");
    if (magic != pe32Magic) {
        fail(name, "not a PE32 image (optional header magic " + hex(magic) + ", want " + hex(pe32Magic) + ")");
    }
    // The fields up to offset 96 are read below whatever the file declares, so a shorter header
    // would have them taken from the section table.
    if (optionalSize < optionalHeaderFixedSize) {
        fail(name, "SizeOfOptionalHeader " + hex(optionalSize) + " too small (want at least " +
                       hex(optionalHeaderFixedSize) + ")");
    }
    file.range(optional, optionalSize, "optional header");
    const uint32_t directoryCount = file.u32(optional + 92, "NumberOfRvaAndSizes");
    // The declared directories must fit in the declared header: 16 of them need 96 + 8 * 16 = 224
    // bytes.
    if (optionalHeaderFixedSize + dataDirectorySize * directoryCount > optionalSize) {
        fail(name, "optional header of " + hex(optionalSize) + " bytes has no room for " +
                       std::to_string(directoryCount) + " data directories");
    }

    Headers headers{};
    headers.entryRva = file.u32(optional + 16, "AddressOfEntryPoint");
    headers.preferredBase = file.u32(optional + 28, "ImageBase");
    headers.imageSize = file.u32(optional + 56, "SizeOfImage");
    headers.headerSize = file.u32(optional + 60, "SizeOfHeaders");
    headers.relocationsStripped = (characteristics & relocationsStrippedFlag) != 0;
    if (headers.imageSize == 0 || headers.imageSize > maxImageSize) {
        fail(name, "implausible SizeOfImage " + hex(headers.imageSize) + " (want 1 to " + hex(maxImageSize) + ")");
    }
    // This many bytes are later copied from the file to the image, so the size has to fit both;
    // the next test covers the image.
    file.range(0, headers.headerSize, "headers (SizeOfHeaders)");
    if (headers.headerSize > headers.imageSize) {
        fail(name, "SizeOfHeaders " + hex(headers.headerSize) + " larger than SizeOfImage " + hex(headers.imageSize));
    }
    if (headers.entryRva >= headers.imageSize) {
        fail(name, "entry point RVA " + hex(headers.entryRva) + " outside image (" + hex(headers.imageSize) +
                       " bytes)");
    }
    headers.exports = readDataDirectory(file, optional, directoryCount, exportDirectoryIndex);
    headers.imports = readDataDirectory(file, optional, directoryCount, importDirectoryIndex);
    headers.resources = readDataDirectory(file, optional, directoryCount, resourceDirectoryIndex);
    headers.relocations = readDataDirectory(file, optional, directoryCount, relocationDirectoryIndex);

    // Found from the declared header size and not from the fields known here, so that a longer
    // optional header is stepped over correctly.
    const uint64_t sectionTable = optional + optionalSize;
    file.range(sectionTable, sectionHeaderSize * sectionCount, "section table");
    for (uint64_t i = 0; i < sectionCount; ++i) {
        headers.sections.push_back(readSection(file, sectionTable + sectionHeaderSize * i, headers.imageSize));
    }
    return headers;
}

// With pages of 4096 bytes, 4097 becomes 8192. The image size is at most 64 MiB, so the addition
// cannot overflow.
size_t pageRounded(size_t size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// One protection serves the whole image: the loader writes to it, its code runs from it, and the
// access flags of the sections are not read. Anonymous pages start as zeros, which uninitialized
// data relies on.
void* mapReadWriteExecute(size_t size) {
    return mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Every load is relocated, so relocation is tested each time: the image never stays at its preferred base, even
// when the kernel happens to offer it.
uint8_t* mapAwayFrom(uint32_t preferredBase, size_t size, std::string_view file) {
    void* mapping = mapReadWriteExecute(size);
    if (reinterpret_cast<uintptr_t>(mapping) == preferredBase) {
        // Mapped while the first mapping still occupies the preferred base, so the kernel cannot
        // return the same place again. Only then is the first one released.
        void* elsewhere = mapReadWriteExecute(size);
        munmap(mapping, size);
        mapping = elsewhere;
    }
    // Tested after the exchange, so one check covers the first attempt and the second.
    if (mapping == MAP_FAILED) fail(file, "cannot map " + hex(size) + " bytes of memory for the image");
    return static_cast<uint8_t*>(mapping);
}

void copyHeadersAndSections(const Bytes& file, const Headers& headers, const Bytes& image) {
    std::ranges::copy(file.range(0, headers.headerSize, "headers"), image.range(0, headers.headerSize, "headers").begin());
    for (const Section& section : headers.sections) {
        // Such a section has no bytes in the file and is already zero in memory. Its raw offset
        // was not checked, so asking for the range could fail for no reason.
        if (section.copiedSize() == 0) continue;
        const std::string what = "section " + section.name;
        std::ranges::copy(file.range(section.rawOffset, section.copiedSize(), what),
                          image.range(section.virtualAddress, section.copiedSize(), what).begin());
    }
}

void applyRelocation(const Bytes& image, uint32_t pageRva, uint16_t entry, uint32_t delta) {
    // The top four bits are the type and the low twelve the offset in the page: 0x3124 on page
    // 0x2000 is type 3 at RVA 0x2124.
    const unsigned type = entry >> 12;
    const uint64_t target = uint64_t{pageRva} + (entry & 0xfffu);
    // Entries of this type only pad a block to its alignment and change nothing.
    if (type == absoluteRelocation) return;
    if (type != highLowRelocation) {
        fail(image.fileName(), "unsupported relocation type " + std::to_string(type) + " at RVA " + hex(target));
    }
    // The sum is meant to wrap at 32 bits, so moving down works as well as moving up. From base
    // 0x10000000 to 0x0f000000 delta is 0xff000000, and the stored address 0x10001234 becomes
    // 0x0f001234.
    image.putU32(target, image.u32(target, "relocation target") + delta, "relocation target");
}

// Returns the size of the block, so the caller can step to the next one.
uint32_t applyRelocationBlock(const Bytes& image, const DataDirectory& table, uint64_t offset, uint32_t delta) {
    const uint64_t block = table.rva + offset;
    const uint32_t pageRva = image.u32(block, "relocation block");
    const uint32_t blockSize = image.u32(block + 4, "relocation block");
    // The size counts the block's own 8-byte header. A size of 0 would keep the loop in relocate()
    // on the same block forever, and one beyond the table would take unrelated bytes for entries.
    if (blockSize < relocationBlockHeaderSize || offset + blockSize > table.size) {
        fail(image.fileName(), "relocation block at RVA " + hex(block) + " has bad size " + hex(blockSize) +
                                   " (relocation directory is " + hex(table.size) + " bytes)");
    }
    // A block of 12 bytes holds (12 - 8) / 2 = 2 entries. A single byte left over at the end is
    // ignored.
    for (uint64_t entry = block + relocationBlockHeaderSize; entry + 2 <= block + blockSize; entry += 2) {
        applyRelocation(image, pageRva, image.u16(entry, "relocation entry"), delta);
    }
    return blockSize;
}

void relocate(const Bytes& image, const Headers& headers, uint32_t delta) {
    const DataDirectory& table = headers.relocations;
    if (!table.present()) {
        // Without a table the image is refused only if its header says that the relocations were
        // removed. Otherwise it is taken to contain no addresses that need adjusting.
        if (headers.relocationsStripped) {
            fail(image.fileName(), "no relocations, so it cannot be moved from its preferred base " +
                                       hex(headers.preferredBase));
        }
        return;
    }
    image.range(table.rva, table.size, "relocation directory");
    // The loop ends because applyRelocationBlock rejects blocks under 8 bytes, so the offset grows
    // each time.
    for (uint64_t offset = 0; offset < table.size;) offset += applyRelocationBlock(image, table, offset, delta);
}

// Walks two parallel arrays of 32-bit entries. The lookup table leads to the function names, and
// the resolved address goes into the slot with the same index in the address table, through which
// the image's code makes its calls.
void bindDll(const Bytes& image, uint64_t descriptor, const ImportResolver& resolve, std::vector<Import>& imports) {
    const uint32_t lookupRva = image.u32(descriptor, "import descriptor");
    const uint32_t nameRva = image.u32(descriptor + 12, "import descriptor");
    const uint32_t addressRva = image.u32(descriptor + 16, "import descriptor");
    const std::string dll = image.cString(nameRva, "imported DLL name");
    if (addressRva == 0) fail(image.fileName(), "imports from " + dll + " have no import address table");
    // Without a lookup table the address table itself holds the name entries. That works because
    // each slot is read before it is overwritten and the later ones are still untouched.
    const uint64_t lookup = lookupRva != 0 ? lookupRva : addressRva;
    for (uint64_t i = 0;; ++i) {
        const uint32_t entry = image.u32(lookup + 4 * i, "import lookup table of " + dll);
        // A zero entry ends the list of this DLL.
        if (entry == 0) return;
        if ((entry & importByOrdinalFlag) != 0) {
            fail(image.fileName(), dll + "!#" + std::to_string(entry & 0xffff) + ": import by ordinal not supported");
        }
        // The name follows a two-byte hint, which is of no use here.
        const std::string function = image.cString(uint64_t{entry} + 2, "imported function name from " + dll);
        void* address = resolve(dll, function);
        // A single unresolved function stops the load, so the image's code never finds a slot that
        // still holds the RVA of a name.
        if (address == nullptr) fail(image.fileName(), "unknown import " + dll + "!" + function);
        // The slot is 32 bits wide, so the resolver's address has to fit in 32 bits.
        image.putU32(addressRva + 4 * i, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)),
                     "import address table of " + dll);
        imports.push_back({dll, function});
    }
}

std::vector<Import> bindImports(const Bytes& image, const DataDirectory& directory, const ImportResolver& resolve) {
    std::vector<Import> imports;
    if (!directory.present()) return imports;
    for (uint64_t descriptor = directory.rva;; descriptor += importDescriptorSize) {
        // An all-zero descriptor ends the table; the directory's size is not used as a limit. If
        // the terminator is missing, the walk goes on until a check fails, at the latest at the
        // end of the image.
        const auto fields = image.range(descriptor, importDescriptorSize, "import descriptor");
        if (std::ranges::all_of(fields, [](uint8_t byte) { return byte == 0; })) return imports;
        bindDll(image, descriptor, resolve, imports);
    }
}

// Follows the name table: name i goes with entry i of the ordinal table, and that entry is the
// index of the function's address. Functions exported by number alone are therefore not listed.
std::vector<std::pair<std::string, uint32_t>> readExports(const Bytes& image, const DataDirectory& directory) {
    std::vector<std::pair<std::string, uint32_t>> exports;
    if (!directory.present()) return exports;
    image.range(directory.rva, exportDirectorySize, "export directory");
    const uint32_t functionCount = image.u32(directory.rva + 20, "export directory");
    const uint32_t nameCount = image.u32(directory.rva + 24, "export directory");
    const uint32_t functions = image.u32(directory.rva + 28, "export directory");
    const uint32_t names = image.u32(directory.rva + 32, "export directory");
    const uint32_t ordinals = image.u32(directory.rva + 36, "export directory");
    // Multiplied in 64 bits: a count of 0x40000000 times 4 would be 0 in 32 bits and pass the
    // check.
    image.range(functions, 4ull * functionCount, "export address table");
    image.range(names, 4ull * nameCount, "export name table");
    image.range(ordinals, 2ull * nameCount, "export ordinal table");

    for (uint64_t i = 0; i < nameCount; ++i) {
        std::string name = image.cString(image.u32(names + 4 * i, "export name table"), "export name");
        const uint16_t index = image.u16(ordinals + 2 * i, "export ordinal table");
        if (index >= functionCount) {
            fail(image.fileName(), "export " + name + " has ordinal index " + std::to_string(index) +
                                       " beyond the export address table (" + std::to_string(functionCount) +
                                       " entries)");
        }
        const uint32_t rva = image.u32(functions + 4ull * index, "export address table");
        // An address inside the export directory is a forwarder string naming another DLL's export.
        if (rva >= directory.rva && rva - directory.rva < directory.size) continue;
        // Checked here because exportByName later turns the RVA into a pointer without a test of
        // its own.
        if (rva >= image.size()) {
            fail(image.fileName(), "export " + name + " at RVA " + hex(rva) + " outside image (" + hex(image.size()) +
                                       " bytes)");
        }
        exports.emplace_back(std::move(name), rva);
    }
    return exports;
}

// Walks the type → id → language tree, keeping numbered entries; the gauges name none of theirs.
class ResourceTreeReader {
public:
    ResourceTreeReader(const Bytes& image, const Bytes& tree) : image_(image), tree_(tree) {}

    // Good for one call: the result is moved out, and a second walk would find the root, at offset
    // 0, already visited.
    std::vector<Resource> read() {
        readDirectory(0, 0, {});
        return std::move(found_);
    }

private:
    using Ids = std::array<uint32_t, resourceLevels>;

    // The level is included in the text: level 1 with ids 10 and 5 gives "resource type 10 id 5".
    // Deeper ids are not filled in yet and are left out.
    static std::string describe(const Ids& ids, size_t level) {
        static constexpr std::array<std::string_view, resourceLevels> labels{"type", "id", "language"};
        std::string text = "resource";
        for (size_t i = 0; i <= level; ++i) text += " " + std::string(labels[i]) + " " + std::to_string(ids[i]);
        return text;
    }

    // The ids come by value, so each directory sets its own level and hands the path so far down
    // without disturbing its caller's.
    void readDirectory(uint64_t offset, size_t level, Ids ids) {
        // A table reached twice means a loop or shared subtree; walking it again could multiply the work endlessly.
        if (!visited_.insert(offset).second) {
            fail(tree_.fileName(), "resource directory at offset " + hex(offset) + " is referenced twice");
        }
        // The table counts its named and its numbered entries separately, but they follow one
        // another in the same 8-byte form.
        const uint64_t entryCount = uint64_t{tree_.u16(offset + 12, "resource directory")} +
                                    tree_.u16(offset + 14, "resource directory");
        tree_.range(offset, resourceDirectoryHeaderSize + resourceEntrySize * entryCount, "resource directory");
        for (uint64_t i = 0; i < entryCount; ++i) {
            const uint64_t entry = offset + resourceDirectoryHeaderSize + resourceEntrySize * i;
            const uint32_t nameOrId = tree_.u32(entry, "resource directory entry");
            const uint32_t target = tree_.u32(entry + 4, "resource directory entry");
            // Skipped before the target is followed, so everything below a named entry is neither
            // read nor checked.
            if ((nameOrId & resourceHighBit) != 0) continue;
            ids[level] = nameOrId;
            readEntry(target, level, ids);
        }
    }

    void readEntry(uint32_t target, size_t level, const Ids& ids) {
        const bool isDirectory = (target & resourceHighBit) != 0;
        // Levels 0 and 1 must lead to subdirectories and level 2 to data. This bounds the
        // recursion at three tables and ensures that all three ids are set when readData runs.
        const bool wantDirectory = level + 1 < resourceLevels;
        if (isDirectory != wantDirectory) {
            fail(tree_.fileName(), describe(ids, level) + ": " +
                                       (wantDirectory ? "data entry where a subdirectory belongs"
                                                      : "subdirectory where a data entry belongs"));
        }
        if (isDirectory) {
            // The high bit is only the subdirectory flag and has to be cleared to leave the
            // offset.
            readDirectory(target & ~resourceHighBit, level + 1, ids);
        } else {
            readData(target, ids);
        }
    }

    void readData(uint64_t offset, const Ids& ids) {
        tree_.range(offset, resourceDataEntrySize, "resource data entry");
        const uint32_t rva = tree_.u32(offset, "resource data entry");
        const uint32_t size = tree_.u32(offset + 4, "resource data entry");
        const std::string what = "data of " + describe(ids, resourceLevels - 1);
        // A data entry holds an RVA, not an offset in the resource directory, so its bytes are
        // looked up in the image while the entry itself came from the tree.
        found_.push_back({ids[0], ids[1], ids[2], image_.range(rva, size, what)});
    }

    const Bytes& image_;
    const Bytes& tree_;
    std::set<uint64_t> visited_;
    std::vector<Resource> found_;
};

std::vector<Resource> readResources(const Bytes& image, const DataDirectory& directory) {
    if (!directory.present()) return {};
    // Offsets in the tree count from the start of the resource directory, so it gets a reader of
    // its own whose offset 0 is there. It shares the image's bytes, and its errors speak of
    // resource offsets.
    const Bytes tree(image.range(directory.rva, directory.size, "resource directory"), image.fileName(), resourceArea);
    return ResourceTreeReader(image, tree).read();
}

}  // namespace

PeImage::PeImage(std::filesystem::path file, uint32_t preferredBase, uint32_t imageSize, uint32_t entryRva)
    : path_(std::move(file)),
      mappingSize_(pageRounded(imageSize)),
      preferredBase_(preferredBase),
      imageSize_(imageSize),
      entryRva_(entryRva) {
    // If this throws, the destructor does not run, which is right because there is no mapping to
    // release yet.
    mapping_ = mapAwayFrom(preferredBase, mappingSize_, path_.string());
}

PeImage::~PeImage() {
    // Pointers obtained from entryPoint() or exportByName() point into this mapping and are
    // invalid from here on.
    munmap(mapping_, mappingSize_);
}

std::unique_ptr<PeImage> PeImage::load(const std::filesystem::path& file, const ImportResolver& resolve) {
    // Named locals, because the readers below only refer to the name and the file contents.
    const std::string name = file.string();
    std::vector<uint8_t> contents = readWholeFile(file);
    const Bytes fileBytes(contents, name, fileArea);
    const Headers headers = parseHeaders(fileBytes);

    // From here on the image has an owner, so a LoadError in a later step also releases the
    // mapping.
    std::unique_ptr<PeImage> image(new PeImage(file, headers.preferredBase, headers.imageSize, headers.entryRva));
    // Covers the declared image size, not the page-rounded mapping, so that accesses to the
    // padding after the image are rejected.
    const Bytes imageBytes({image->mapping_, headers.imageSize}, name, imageArea);
    copyHeadersAndSections(fileBytes, headers, imageBytes);
    // The difference is unsigned and wraps when the image lies below its preferred base; the
    // relocation sum wraps back.
    relocate(imageBytes, headers, image->base() - headers.preferredBase);
    image->imports_ = bindImports(imageBytes, headers.imports, resolve);
    image->exports_ = readExports(imageBytes, headers.exports);
    image->resources_ = readResources(imageBytes, headers.resources);
    return image;
}

uint8_t* PeImage::at(uint32_t rva) const {
    // No check here: entryPoint and exportByName pass RVAs that were compared with the image size
    // during the load.
    return mapping_ + rva;
}

uint32_t PeImage::base() const {
    // The whole address survives the cast only where it fits in 32 bits, as it does in a 32-bit
    // process.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping_));
}

uint32_t PeImage::preferredBase() const {
    return preferredBase_;
}

uint32_t PeImage::imageSize() const {
    return imageSize_;
}

void* PeImage::entryPoint() const {
    // An RVA of 0 means that the image has no entry point; at(0) would point to the MZ header.
    return entryRva_ != 0 ? at(entryRva_) : nullptr;
}

void* PeImage::exportByName(std::string_view name) const {
    // The comparison is exact, including case. Null is returned for an unknown name and also for a
    // forwarded export, since readExports leaves those out.
    const auto found = std::ranges::find(exports_, name, [](const auto& entry) { return std::string_view(entry.first); });
    return found != exports_.end() ? at(found->second) : nullptr;
}

std::vector<std::string> PeImage::exportNames() const {
    std::vector<std::string> names;
    for (const auto& [name, rva] : exports_) names.push_back(name);
    return names;
}

const std::vector<Import>& PeImage::imports() const {
    return imports_;
}

std::vector<Resource> PeImage::resources() const {
    return resources_;
}

const Resource* PeImage::findResource(uint32_t type, uint32_t id, uint32_t language) const {
    // All three numbers must match; there is no fallback to another language. The pointer leads
    // into resources_ and lasts no longer than the image object.
    const auto found = std::ranges::find_if(resources_, [&](const Resource& resource) {
        return resource.type == type && resource.id == id && resource.language == language;
    });
    return found != resources_.end() ? &*found : nullptr;
}

bool PeImage::contains(const void* address, size_t length) const {
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mapping_);
    // Uses subtraction so that no sum can overflow. In an image of 0x1000 bytes, 0x10 bytes from
    // offset 0xff0 are inside and 0x11 are not; an empty range at the very end counts as inside.
    return start >= begin && start - begin <= imageSize_ && length <= imageSize_ - (start - begin);
}

const std::filesystem::path& PeImage::path() const {
    return path_;
}

}  // namespace host
