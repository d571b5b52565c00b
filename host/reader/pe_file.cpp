/*
 * Turns the bytes of a 32-bit i386 PE module into a PeFile that can be queried. PeFile::read loads
 * the file and hands it to PeFile::parse, which checks the headers against the file, copies
 * headers and sections into a zeroed image buffer, and then reads relocations, imports, exports
 * and resources from that buffer. Header parsing therefore works in file offsets and the later
 * readers in RVAs. The order matters: the directory readers need the laid-out image, and the image
 * needs sizes already checked by parseHeaders. A malformed value ends the parse through fail with
 * a message naming the file.
 */
#include "host/reader/pe_file.h"

#include <algorithm>
#include <array>
#include <set>

#include "host/reader/bytes.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"
#include "host/reader/user_file.h"

namespace host {
namespace {

// The file starts with the bytes 'M' (0x4d) and 'Z' (0x5a); read as a little-endian word they give
// 0x5a4d.
constexpr std::uint16_t kMzSignature = 0x5a4d;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kI386Machine = 0x14c;
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kRelocationsStrippedFlag = 0x0001;

// Limits far above what any gauge holds (a gauge is some 100 KiB with two exports
// and a few dozen resources), so no file costs much before its answer.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;
// The image is laid out zeroed at its full size whatever the file holds, so its limit bounds what even a
// small file costs: 4 MiB is some fourteen times the largest gauge's.
constexpr std::uint32_t kMaxImageSize = 4u << 20;
constexpr std::uint32_t kMaxSections = 96;  // as Windows
// The DLL, import, relocation and resource limits are tested before one more item is taken, so a
// module holding exactly the limit is still accepted.
constexpr std::size_t kMaxImportedDlls = 64;
constexpr std::size_t kMaxImports = 4096;
constexpr std::uint32_t kMaxExports = 4096;
constexpr std::size_t kMaxResources = 4096;
constexpr std::size_t kMaxResourceEntries = 65536;  // in all directories together, named ones included
constexpr std::size_t kMaxRelocations = 65536;
constexpr std::size_t kMaxNameLength = 512;

// The DOS header keeps the file offset of the PE signature here, so this is the one fixed position
// from which the other headers are found.
constexpr std::uint64_t kLfanewOffset = 0x3c;
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint64_t kOptionalHeaderFixedSize = 96;  // the PE32 fields before the data directories
constexpr std::uint64_t kDataDirectorySize = 8;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kImportDescriptorSize = 20;
constexpr std::uint64_t kExportDirectorySize = 40;
constexpr std::uint64_t kRelocationBlockHeaderSize = 8;
constexpr std::uint64_t kResourceDirectoryHeaderSize = 16;
constexpr std::uint64_t kResourceEntrySize = 8;
constexpr std::uint64_t kResourceDataEntrySize = 16;

// Positions in the optional header's array of data directories. The jump from 2 to 5 passes over
// directories that nothing here reads.
constexpr std::uint32_t kExportDirectoryIndex = 0;
constexpr std::uint32_t kImportDirectoryIndex = 1;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRelocationDirectoryIndex = 5;

// A relocation entry keeps its type in the top four bits. Absolute entries are padding that fills
// out a block; high-low entries mark a full 32-bit address.
constexpr unsigned kAbsoluteRelocation = 0;
constexpr unsigned kHighLowRelocation = 3;
// With this bit set, the low 16 bits of a lookup entry are an ordinal; with it clear, the entry is
// the RVA of a hint and name.
constexpr std::uint32_t kImportByOrdinalFlag = 0x80000000;
constexpr std::uint32_t kResourceHighBit = 0x80000000;  // named entry, or subdirectory offset
constexpr std::size_t kResourceLevels = 3;              // type, id, language

// Where one of the optional header's tables lies in the image. The default value, all zero, stands
// for a table the module does not have.
struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;

    // Both fields must be nonzero, so the readers return an empty result for a directory with an
    // address but no length, or the reverse.
    bool present() const { return rva != 0 && size != 0; }
};

// The header values the later steps rely on. Once parseHeaders returns it, headerSize, entryRva
// and each section's mapped range lie within imageSize, while the four directories are still
// unchecked pairs that their readers must test.
struct Headers {
    std::uint32_t preferredBase = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t entryRva = 0;
    bool relocationsStripped = false;
    DataDirectory exports, imports, resources, relocations;
    // In ascending RVA order without overlap, which parseHeaders enforces.
    std::vector<Section> sections;
};

// " (did you mean vorn_RPM_1.gau?)": the name with .gau added where that
// exists, else the nearest gauge files in the folder it was looked for in.
std::string nearGaugeFiles(const std::filesystem::path& file) {
    constexpr std::size_t kMostLookedAt = 4096;  // a folder of gauges holds dozens
    std::error_code error;
    // The test below appends ".gau" to this copy in place, and the suffix stays when no such file
    // exists. A missing "vorn_RPM" is thus compared as "vorn_RPM.gau" with the folder's names, so
    // the extension does not count as a difference.
    std::filesystem::path named = file;
    if (!file.has_extension() && std::filesystem::is_regular_file(named += ".gau", error))
        return didYouMean(named.filename().string(), std::vector{named.filename().string()});
    std::vector<std::string> names;
    // A bare file name has an empty parent path, which cannot be opened as a folder, so the
    // current one is searched.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // The error_code forms keep a folder that cannot be opened or listed from throwing while
    // another error is being reported; the loop then just stops with the names gathered so far.
    for (std::filesystem::directory_iterator entry(folder, error), end;
         !error && entry != end && names.size() < kMostLookedAt; entry.increment(error))
        if (entry->path().extension() == ".gau") names.push_back(entry->path().filename().string());
    std::ranges::sort(names);  // equally near ones in name order, whatever order the folder lists them in
    return didYouMean(named.filename().string(), names);
}

// Rewords a failed read as a gauge message. Suggestions are added only when the file is missing,
// since near names would not help with a file that exists but cannot be read.
std::string readGaugeFile(const std::filesystem::path& file, std::string_view name) {
    try {
        return readUserFile(file, "gauge file", kMaxFileSize);
    } catch (const UnreadableFile& unreadable) {
        fail(name, unreadable.problem + (unreadable.missing ? nearGaugeFiles(file) : ""));
    }
}

// Returns the file offset of the COFF file header.
std::uint64_t locateCoffHeader(const Bytes& file) {
    // The size is tested first so that a file of zero or one byte is reported as not being a PE
    // file, not as a truncated one.
    if (file.size() < sizeof kMzSignature || file.u16(0, "MZ signature") != kMzSignature)
        fail(file.fileName(), "not a PE file (no MZ signature)");
    // This offset comes from the file and may point anywhere, so the signature read that follows
    // also serves as its range check.
    const std::uint32_t peOffset = file.u32(kLfanewOffset, "e_lfanew");
    if (file.u32(peOffset, "PE signature") != kPeSignature)
        fail(file.fileName(), "not a PE file (no PE signature at " + hex(peOffset) + ")");
    // The COFF header follows the four signature bytes directly: with e_lfanew 0x80 it starts at
    // 0x84. Widening before the addition keeps an offset near 4 GiB from wrapping to the start of
    // the file.
    return std::uint64_t{peOffset} + sizeof kPeSignature;
}

DataDirectory readDataDirectory(const Bytes& file, std::uint64_t optionalHeader, std::uint32_t count,
                                std::uint32_t index) {
    // A module may declare fewer directories than the format allows. Those past its count read as
    // absent; reading on would take section headers for directory entries.
    if (index >= count) return {};
    // Each entry is eight bytes, so the relocation directory, index 5, lies 96 + 8 * 5 = 136 bytes
    // into the optional header.
    const std::uint64_t entry = optionalHeader + kOptionalHeaderFixedSize + kDataDirectorySize * index;
    return {file.u32(entry, "data directory"), file.u32(entry + 4, "data directory")};
}

Section readSection(const Bytes& file, std::uint64_t header, std::uint32_t imageSize) {
    // The name field is eight bytes padded with zeros, and a name of exactly eight characters has
    // no terminator. The search then stops at the end of the field and all eight are kept.
    const auto nameField = file.range(header, 8, "section name");
    // The initialisers follow the member order of Section, not the order in the file, so the
    // offsets run 12, 8, 20, 16, 36. Reordering the struct's members would silently swap these
    // values, as most have the same type.
    Section section{printable(std::string(nameField.begin(), std::ranges::find(nameField, std::uint8_t{0}))),
                    file.u32(header + 12, "section header"),
                    file.u32(header + 8, "section header"),
                    file.u32(header + 20, "section header"),
                    file.u32(header + 16, "section header"),
                    file.u32(header + 36, "section header")};
    // Some linkers leave VirtualSize zero; the raw size is then all there is.
    if (section.size == 0) section.size = section.rawSize;
    // A section without file data, such as one for zeroed variables, may carry a meaningless raw
    // offset, so the offset is checked only when there are bytes to read.
    if (section.rawSize != 0) file.range(section.rawOffset, section.rawSize, "section " + section.name + " raw data");
    // The sum is taken in 64 bits: RVA 0xfffff000 with size 0x2000 would wrap to 0x1000 in 32 bits
    // and pass. layOutImage depends on this check when it copies without testing the destination.
    if (std::uint64_t{section.rva} + section.size > imageSize) {
        fail(file.fileName(), "section " + section.name + " at RVA " + hex(section.rva) + "+" + hex(section.size) +
                                  " outside image (" + hex(imageSize) + " bytes)");
    }
    return section;
}

// Reads the headers in the order in which they locate each other: DOS, COFF, optional header, then
// section table. Each value is checked before a later step uses it as an offset, a size or a
// count.
Headers parseHeaders(const Bytes& file) {
    const std::string_view name = file.fileName();
    const std::uint64_t coff = locateCoffHeader(file);
    file.range(coff, kCoffHeaderSize, "COFF file header");
    const std::uint16_t machine = file.u16(coff, "machine");
    if (machine != kI386Machine) fail(name, "wrong machine " + hex(machine) + " (want i386 " + hex(kI386Machine) + ")");
    const std::uint16_t sectionCount = file.u16(coff + 2, "section count");
    const std::uint16_t optionalSize = file.u16(coff + 16, "SizeOfOptionalHeader");
    const std::uint16_t characteristics = file.u16(coff + 18, "characteristics");
    if (sectionCount > kMaxSections)
        fail(name, std::to_string(sectionCount) + " sections (at most " + std::to_string(kMaxSections) + ")");

    const std::uint64_t optional = coff + kCoffHeaderSize;
    // The magic is read before the optional header's size is judged, because the fixed size and
    // field offsets used below hold only for PE32.
    const std::uint16_t magic = file.u16(optional, "optional header magic");
    if (magic != kPe32Magic)
        fail(name, "not a PE32 image (optional header magic " + hex(magic) + ", want " + hex(kPe32Magic) + ")");
    if (optionalSize < kOptionalHeaderFixedSize) {
        fail(name, "SizeOfOptionalHeader " + hex(optionalSize) + " too small (want at least " +
                       hex(kOptionalHeaderFixedSize) + ")");
    }
    file.range(optional, optionalSize, "optional header");
    const std::uint32_t directoryCount = file.u32(optional + 92, "NumberOfRvaAndSizes");
    // The product is computed in 64 bits, so a huge count cannot wrap into a small one. The usual
    // 16 directories need 96 + 8 * 16 = 224 bytes.
    if (kOptionalHeaderFixedSize + kDataDirectorySize * directoryCount > optionalSize) {
        fail(name, "optional header of " + hex(optionalSize) + " bytes has no room for " +
                       std::to_string(directoryCount) + " data directories");
    }

    Headers headers;
    headers.entryRva = file.u32(optional + 16, "AddressOfEntryPoint");
    headers.preferredBase = file.u32(optional + 28, "ImageBase");
    headers.imageSize = file.u32(optional + 56, "SizeOfImage");
    headers.headerSize = file.u32(optional + 60, "SizeOfHeaders");
    headers.relocationsStripped = (characteristics & kRelocationsStrippedFlag) != 0;
    // Checked here because layOutImage allocates this many bytes whatever the file's real length.
    // Refusing zero also gives the entry point test below a range to compare with.
    if (headers.imageSize == 0 || headers.imageSize > kMaxImageSize)
        fail(name, "implausible SizeOfImage " + hex(headers.imageSize) + " (want 1 to " + hex(kMaxImageSize) + ")");
    // Guarantees that the preferred base plus an RVA inside the image fits in 32 bits. An image
    // ending exactly at the top, such as 0xffff0000 + 0x10000, is accepted.
    if (std::uint64_t{headers.preferredBase} + headers.imageSize > 0x100000000ull)
        fail(name, "image at ImageBase " + hex(headers.preferredBase) + " runs past 4 GiB");
    // Together with the next test this makes the header copy in layOutImage fit both ends: the
    // bytes exist in the file and have room in the image.
    file.range(0, headers.headerSize, "headers (SizeOfHeaders)");
    if (headers.headerSize > headers.imageSize)
        fail(name, "SizeOfHeaders " + hex(headers.headerSize) + " larger than SizeOfImage " + hex(headers.imageSize));
    // An entry RVA of zero passes, as it marks a module without an entry point.
    if (headers.entryRva >= headers.imageSize)
        fail(name,
             "entry point RVA " + hex(headers.entryRva) + " outside image (" + hex(headers.imageSize) + " bytes)");
    headers.exports = readDataDirectory(file, optional, directoryCount, kExportDirectoryIndex);
    headers.imports = readDataDirectory(file, optional, directoryCount, kImportDirectoryIndex);
    headers.resources = readDataDirectory(file, optional, directoryCount, kResourceDirectoryIndex);
    headers.relocations = readDataDirectory(file, optional, directoryCount, kRelocationDirectoryIndex);

    // The section table begins after the optional header's stated size, which may be larger than
    // the fields and directories read here.
    const std::uint64_t sectionTable = optional + optionalSize;
    file.range(sectionTable, kSectionHeaderSize * sectionCount, "section table");
    for (std::uint64_t i = 0; i < sectionCount; ++i)
        headers.sections.push_back(readSection(file, sectionTable + kSectionHeaderSize * i, headers.imageSize));
    // As Windows wants them: in ascending order, none overlapping the one before, so laying out the image
    // writes each byte of it at most once more than the headers.
    for (std::size_t i = 1; i < headers.sections.size(); ++i) {
        const Section& before = headers.sections[i - 1];
        const Section& section = headers.sections[i];
        // Sections may touch: one at 0x1000 of size 0x1000 may be followed by one at 0x2000. The
        // size compared is the mapped one, after readSection has replaced a zero VirtualSize.
        if (std::uint64_t{before.rva} + before.size > section.rva) {
            fail(name, "section " + section.name + " at RVA " + hex(section.rva) + " overlaps section " + before.name +
                           " at RVA " + hex(before.rva) + "+" + hex(before.size));
        }
    }
    return headers;
}

// Headers and sections where the loader puts them; the rest of the image is zero.
std::vector<std::uint8_t> layOutImage(const Bytes& file, const Headers& headers) {
    // The vector starts zeroed, which supplies the gaps between sections and the part of a section
    // beyond its file data.
    std::vector<std::uint8_t> image(headers.imageSize);
    const auto fileHeaders = file.range(0, headers.headerSize, "headers");
    std::ranges::copy(fileHeaders, image.begin());
    for (const Section& section : headers.sections) {
        // Raw data is padded to the file's alignment and can exceed the mapped size, while a
        // mapped size can exceed the raw data. With raw size 0x200 and mapped size 0x1a4, 0x1a4
        // bytes are copied; with mapped size 0x1000, 0x200 are copied and 0xe00 stay zero.
        const std::uint32_t copied = std::min(section.rawSize, section.size);
        if (copied == 0) continue;
        const auto raw = file.range(section.rawOffset, copied, "section " + section.name);
        std::ranges::copy(raw, image.begin() + section.rva);
    }
    return image;
}

// Returns the size of the block, so the caller can step to the next one.
std::uint32_t readRelocationBlock(const Bytes& image, const DataDirectory& table, std::uint64_t offset,
                                  std::vector<std::uint32_t>& targets) {
    // A block is an eight-byte header, holding the page's RVA and the block's whole size, followed
    // by 16-bit entries for that page.
    const std::uint64_t block = table.rva + offset;
    const std::uint32_t pageRva = image.u32(block, "relocation block");
    const std::uint32_t blockSize = image.u32(block + 4, "relocation block");
    // The lower bound also guarantees progress: a block size of zero would leave the caller's
    // offset where it is and loop forever.
    if (blockSize < kRelocationBlockHeaderSize || offset + blockSize > table.size) {
        fail(image.fileName(), "relocation block at RVA " + hex(block) + " has bad size " + hex(blockSize) +
                                   " (relocation directory is " + hex(table.size) + " bytes)");
    }
    // The size includes the header, so a block of 12 bytes holds two entries. An odd byte at the
    // end is left unread.
    for (std::uint64_t entry = block + kRelocationBlockHeaderSize; entry + 2 <= block + blockSize; entry += 2) {
        const std::uint16_t value = image.u16(entry, "relocation entry");
        const unsigned type = value >> 12;
        // The low twelve bits are an offset within the page: entry 0x3abc on page 0x2000 has type
        // 3 and target 0x2abc.
        const std::uint64_t target = std::uint64_t{pageRva} + (value & 0xfffu);
        if (type == kAbsoluteRelocation) continue;
        if (type != kHighLowRelocation)
            fail(image.fileName(), "unsupported relocation type " + std::to_string(type) + " at RVA " + hex(target));
        // All four bytes of the word must lie in the image, so a target in its last three bytes is
        // refused. This also makes the narrowing to 32 bits below lossless.
        image.range(target, 4, "relocation target");
        // The vector is shared by all blocks, so this limits the whole table. Repeated targets
        // count too, as they are removed only afterwards.
        if (targets.size() == kMaxRelocations)
            fail(image.fileName(), "more than " + std::to_string(kMaxRelocations) + " relocations");
        targets.push_back(static_cast<std::uint32_t>(target));
    }
    return blockSize;
}

// Gathers the places to adjust without changing the image, which stays as laid out for the
// preferred base.
std::vector<std::uint32_t> readRelocations(const Bytes& image, const Headers& headers) {
    std::vector<std::uint32_t> targets;
    const DataDirectory& table = headers.relocations;
    if (!table.present()) return targets;
    image.range(table.rva, table.size, "relocation directory");
    for (std::uint64_t offset = 0; offset < table.size;) offset += readRelocationBlock(image, table, offset, targets);
    // PeFile::relocated searches this list by bisection, so it must be sorted; blocks may come in
    // any page order. Removing repeats leaves one entry for each word.
    std::ranges::sort(targets);
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

void readDllImports(const Bytes& image, std::uint64_t descriptor, std::vector<Import>& imports) {
    const std::uint32_t lookupRva = image.u32(descriptor, "import descriptor");
    const std::uint32_t nameRva = image.u32(descriptor + 12, "import descriptor");
    const std::uint32_t addressRva = image.u32(descriptor + 16, "import descriptor");
    const std::string dll = image.cString(nameRva, "imported DLL name", kMaxNameLength);
    // The escaped form is for messages only. The Import keeps the name as the file spells it.
    const std::string shownDll = printable(dll);
    if (addressRva == 0) fail(image.fileName(), "imports from " + shownDll + " have no import address table");
    // Some linkers write no separate lookup table. In the file the address table then holds the
    // same entries, since the loader has not yet replaced them with addresses.
    const std::uint64_t lookup = lookupRva != 0 ? lookupRva : addressRva;
    for (std::uint64_t i = 0;; ++i) {
        const std::uint32_t entry = image.u32(lookup + 4 * i, "import lookup table of " + shownDll);
        if (entry == 0) return;
        // The vector carries over from one DLL to the next, so the limit covers the module's
        // imports together.
        if (imports.size() == kMaxImports)
            fail(image.fileName(), "more than " + std::to_string(kMaxImports) + " imports");
        // Lookup entry i belongs to address slot i, even when the entries come from a separate
        // table. The slot is range-checked because nothing is read from it here, and its RVA is
        // kept for later use.
        const std::uint64_t slot = addressRva + 4 * i;
        image.range(slot, 4, "import address table of " + shownDll);
        Import import{dll, {}, 0, static_cast<std::uint32_t>(slot)};
        // An entry of 0x8000000c, for instance, has the high bit set and gives ordinal 12, with
        // the function name left empty. Import::shown tells the two kinds apart by that empty
        // name.
        if ((entry & kImportByOrdinalFlag) != 0) {
            import.ordinal = static_cast<std::uint16_t>(entry & 0xffff);
        } else {
            // The name follows a two-byte hint, which is of no use here.
            import.function =
                image.cString(std::uint64_t{entry} + 2, "imported function name from " + shownDll, kMaxNameLength);
        }
        imports.push_back(std::move(import));
    }
}

std::vector<Import> readImports(const Bytes& image, const DataDirectory& directory) {
    std::vector<Import> imports;
    if (!directory.present()) return imports;
    for (std::size_t dlls = 0;; ++dlls) {
        const std::uint64_t descriptor = directory.rva + kImportDescriptorSize * dlls;
        const auto fields = image.range(descriptor, kImportDescriptorSize, "import descriptor");
        // An all-zero descriptor ends the list; the directory's size is not consulted. Without
        // such a descriptor the walk ends in an error at the image's edge or at the DLL limit.
        if (std::ranges::all_of(fields, [](std::uint8_t byte) { return byte == 0; })) return imports;
        // Tested after the terminator, so a module that imports from exactly 64 DLLs passes.
        if (dlls == kMaxImportedDlls)
            fail(image.fileName(), "imports from more than " + std::to_string(kMaxImportedDlls) + " DLLs");
        readDllImports(image, descriptor, imports);
    }
}

// Lists exports by name. Functions that a module exports by ordinal alone do not appear, because
// the loop walks the name table.
std::vector<Export> readExports(const Bytes& image, const DataDirectory& directory) {
    std::vector<Export> exports;
    if (!directory.present()) return exports;
    image.range(directory.rva, kExportDirectorySize, "export directory");
    const std::uint32_t functionCount = image.u32(directory.rva + 20, "export directory");
    const std::uint32_t nameCount = image.u32(directory.rva + 24, "export directory");
    const std::uint32_t functions = image.u32(directory.rva + 28, "export directory");
    const std::uint32_t names = image.u32(directory.rva + 32, "export directory");
    const std::uint32_t ordinals = image.u32(directory.rva + 36, "export directory");
    // Both counts size the tables checked below, so they are limited before anything is looped
    // over or stored.
    if (nameCount > kMaxExports || functionCount > kMaxExports) {
        fail(image.fileName(), "export directory at RVA " + hex(directory.rva) + " counts " +
                                   std::to_string(std::max(nameCount, functionCount)) + " exports (at most " +
                                   std::to_string(kMaxExports) + ")");
    }
    image.range(functions, 4ull * functionCount, "export address table");
    image.range(names, 4ull * nameCount, "export name table");
    image.range(ordinals, 2ull * nameCount, "export ordinal table");

    for (std::uint64_t i = 0; i < nameCount; ++i) {
        std::string name = image.cString(image.u32(names + 4 * i, "export name table"), "export name", kMaxNameLength);
        // Names and ordinals are parallel tables: the ordinal at position i is a zero-based index
        // into the address table, without the directory's ordinal base. If entry 2 holds 5, the
        // third name belongs to the sixth address.
        const std::uint16_t index = image.u16(ordinals + 2 * i, "export ordinal table");
        if (index >= functionCount) {
            fail(image.fileName(), "export " + printable(name) + " has ordinal index " + std::to_string(index) +
                                       " beyond the export address table (" + std::to_string(functionCount) +
                                       " entries)");
        }
        const std::uint32_t rva = image.u32(functions + 4ull * index, "export address table");
        // An address inside the export directory is a forwarder string naming another DLL's export.
        if (rva >= directory.rva && rva - directory.rva < directory.size) continue;
        if (rva >= image.size()) {
            fail(image.fileName(), "export " + printable(name) + " at RVA " + hex(rva) + " outside image (" +
                                       hex(image.size()) + " bytes)");
        }
        exports.push_back({std::move(name), rva});
    }
    return exports;
}

// Walks the type → id → language tree, keeping numbered entries; the gauges name none of theirs.
class ResourceTreeReader {
public:
    // Two views are needed because directory offsets count from the start of the resource
    // directory, while a data entry gives an RVA in the image.
    ResourceTreeReader(const Bytes& image, const Bytes& tree) : image_(image), tree_(tree) {}

    // Good for one call per reader: the result is moved out, and the visited offsets remain, so a
    // second walk would be refused at the root.
    std::vector<Resource> read() {
        readDirectory(0, 0, {});
        return std::move(found_);
    }

private:
    using Ids = std::array<std::uint32_t, kResourceLevels>;

    // Names the path down to the given level, so at level 1 with type 3 and id 7 it gives
    // "resource type 3 id 7". Deeper ids are not yet filled in.
    static std::string describe(const Ids& ids, std::size_t level) {
        static constexpr std::array<std::string_view, kResourceLevels> kLabels{"type", "id", "language"};
        std::string text = "resource";
        for (std::size_t i = 0; i <= level; ++i) text += " " + std::string(kLabels[i]) + " " + std::to_string(ids[i]);
        return text;
    }

    // The ids are passed by value so that a recursive call can fill in its own levels without
    // disturbing the caller's. Recursion goes at most three levels deep, because readEntry insists
    // on data at the last one.
    void readDirectory(std::uint64_t offset, std::size_t level, Ids ids) {
        // A table reached twice means a loop or shared subtree; walking it again could multiply the work endlessly.
        if (!visited_.insert(offset).second)
            fail(tree_.fileName(), "resource directory at resource offset " + hex(offset) + " is referenced twice");
        // Named entries are counted at offset 12 and numbered ones at 14, and both kinds share one
        // array. The sum must cover both, or numbered entries behind named ones would be missed.
        const std::uint64_t entryCount =
            std::uint64_t{tree_.u16(offset + 12, "resource directory")} + tree_.u16(offset + 14, "resource directory");
        tree_.range(offset, kResourceDirectoryHeaderSize + kResourceEntrySize * entryCount, "resource directory");
        // Tables may overlap, so the entries walked are counted, not only the tables.
        entriesWalked_ += entryCount;
        if (entriesWalked_ > kMaxResourceEntries) {
            fail(tree_.fileName(), "resource directories hold more than " + std::to_string(kMaxResourceEntries) +
                                       " entries");
        }
        for (std::uint64_t i = 0; i < entryCount; ++i) {
            const std::uint64_t entry = offset + kResourceDirectoryHeaderSize + kResourceEntrySize * i;
            const std::uint32_t nameOrId = tree_.u32(entry, "resource directory entry");
            const std::uint32_t target = tree_.u32(entry + 4, "resource directory entry");
            // The whole subtree under a named entry is skipped, yet the entry has already counted
            // toward the limit.
            if ((nameOrId & kResourceHighBit) != 0) continue;
            ids[level] = nameOrId;
            readEntry(target, level, ids);
        }
    }

    void readEntry(std::uint32_t target, std::size_t level, const Ids& ids) {
        const bool isDirectory = (target & kResourceHighBit) != 0;
        // Levels 0 and 1, type and id, must lead to a subdirectory, and level 2, language, to
        // data. This bounds the depth and ensures all three ids are set when readData uses them.
        const bool wantDirectory = level + 1 < kResourceLevels;
        if (isDirectory != wantDirectory) {
            fail(tree_.fileName(), describe(ids, level) + ": " +
                                       (wantDirectory ? "data entry where a subdirectory belongs"
                                                      : "subdirectory where a data entry belongs"));
        }
        if (isDirectory)
            readDirectory(target & ~kResourceHighBit, level + 1, ids);
        else
            readData(target, ids);
    }

    void readData(std::uint64_t offset, const Ids& ids) {
        if (found_.size() == kMaxResources)
            fail(tree_.fileName(), "more than " + std::to_string(kMaxResources) + " resources");
        tree_.range(offset, kResourceDataEntrySize, "resource data entry");
        // Unlike the offsets in the tree, this address is relative to the image, so the data may
        // lie outside the resource directory and is checked against the whole image.
        const std::uint32_t rva = tree_.u32(offset, "resource data entry");
        const std::uint32_t size = tree_.u32(offset + 4, "resource data entry");
        const std::string what = "data of " + describe(ids, kResourceLevels - 1);
        found_.push_back({ids[0], ids[1], ids[2], image_.range(rva, size, what)});
    }

    // Held by reference, so both views must outlive the reader; readResources keeps them alive
    // through the call.
    const Bytes& image_;
    const Bytes& tree_;
    std::set<std::uint64_t> visited_;
    std::uint64_t entriesWalked_ = 0;
    std::vector<Resource> found_;
};

std::vector<Resource> readResources(const Bytes& image, const DataDirectory& directory) {
    if (!directory.present()) return {};
    // Limiting the view to the directory's own size keeps offsets in the tree from reaching other
    // parts of the image. The view can go when this returns, because the resources found refer to
    // the image.
    const Bytes tree(image.range(directory.rva, directory.size, "resource directory"), image.fileName(), kResourceArea);
    return ResourceTreeReader(image, tree).read();
}

}  // namespace

std::string Import::shown() const {
    return printable(dll) + "!" + (function.empty() ? "#" + std::to_string(ordinal) : printable(function));
}

// The file's contents live only until parse returns. That is enough, because the result keeps its
// own image buffer and strings.
PeFile PeFile::read(const std::filesystem::path& file) {
    const std::string name = file.string();
    const std::string contents = readGaugeFile(file, name);
    return parse(name, {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
}

// Builds the module in dependency order, and a failure at any step leaves no partly filled PeFile
// with the caller.
PeFile PeFile::parse(std::string shownName, std::span<const std::uint8_t> contents) {
    PeFile pe;
    pe.name_ = std::move(shownName);
    const Bytes file(contents, pe.name_, kFileArea);
    Headers headers = parseHeaders(file);
    pe.image_ = layOutImage(file, headers);
    const Bytes image(pe.image_, pe.name_, kImageArea);
    pe.preferredBase_ = headers.preferredBase;
    pe.headerSize_ = headers.headerSize;
    pe.entryRva_ = headers.entryRva;
    pe.relocationsStripped_ = headers.relocationsStripped;
    // The sections can be moved out now because layOutImage was the last step to use them; the
    // readers below need only the directories in headers.
    pe.sections_ = std::move(headers.sections);
    pe.relocations_ = readRelocations(image, headers);
    pe.imports_ = readImports(image, headers.imports);
    pe.exports_ = readExports(image, headers.exports);
    pe.resources_ = readResources(image, headers.resources);
    // Resource spans point into image_. Moving a PeFile hands over the vector's buffer, so they
    // stay valid, whereas a copy would leave them pointing at the original; copying is deleted.
    return pe;
}

// Sections do not overlap, so at most one can match. The pointer refers into sections_ and is good
// only as long as that vector is.
const Section* PeFile::sectionAt(std::uint32_t rva) const {
    const auto found = std::ranges::find_if(sections_, [&](const Section& s) { return s.contains(rva); });
    return found != sections_.end() ? &*found : nullptr;
}

// True only for the first byte of an adjusted word: with 0x2abc listed, 0x2abd gives false unless
// it is listed as well.
bool PeFile::relocated(std::uint32_t rva) const { return std::ranges::binary_search(relocations_, rva); }

// Compares case exactly and returns the first match in name table order, or null, which is also
// the answer for a forwarded export.
const Export* PeFile::findExport(std::string_view name) const {
    const auto found = std::ranges::find(exports_, name, [](const Export& e) { return std::string_view(e.name); });
    return found != exports_.end() ? &*found : nullptr;
}

// With several languages for one type and id, the first in the order of the resource tree is
// returned.
const Resource* PeFile::findResource(std::uint32_t type, std::uint32_t id) const {
    const auto found =
        std::ranges::find_if(resources_, [&](const Resource& r) { return r.type == type && r.id == id; });
    return found != resources_.end() ? &*found : nullptr;
}

}  // namespace host
