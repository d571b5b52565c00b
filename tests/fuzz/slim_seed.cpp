// Writes each module given with its resource data left out of the file: the
// resource tree stays and the bitmaps read as zeros from the image, and the
// sections laid after the resources move up. Every record the reader walks is
// kept in a file some fifty times smaller, so the fuzzer's mutations land on
// them rather than on pixels.
//
//     slim_seed <output dir> <module>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/reader/gauge_summary.h"
#include "host/reader/gauge_records.h"
#include "host/reader/pe_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// The file unchanged when its resources do not lie at the end of one section's raw data.
Bytes slim(const Bytes& original, const host::PeFile& pe) {
    if (pe.resources().empty()) return original;
    std::uint32_t firstData = UINT32_MAX;
    for (const host::Resource& resource : pe.resources())
        firstData = std::min(firstData, std::uint32_t(resource.data.data() - pe.image().data()));
    const host::Section* rsrc = pe.sectionAt(firstData);
    if (rsrc == nullptr) return original;

    const std::size_t coff = u32(original, 0x3c) + 4;
    const std::size_t optional = coff + 20;
    const std::size_t sectionTable = optional + (original[coff + 16] | original[coff + 17] << 8);
    const std::uint32_t fileAlignment = u32(original, optional + 36);
    const auto& sections = pe.sections();
    const std::size_t rsrcIndex = std::size_t(rsrc - sections.data());
    const std::uint32_t kept = std::min(rsrc->rawSize, alignUp(firstData - rsrc->rva, fileAlignment));

    Bytes out(original.begin(), original.begin() + rsrc->rawOffset + kept);
    put32(out, sectionTable + 40 * rsrcIndex + 16, kept);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const host::Section& section = sections[i];
        if (section.rawOffset <= rsrc->rawOffset || section.rawSize == 0) continue;
        out.resize(alignUp(std::uint32_t(out.size()), fileAlignment));
        put32(out, sectionTable + 40 * i + 20, std::uint32_t(out.size()));
        out.insert(out.end(), original.begin() + section.rawOffset,
                   original.begin() + section.rawOffset + section.rawSize);
    }
    return out;
}

// What `panelhost info` tells of a module, its bitmaps aside.
std::string description(const std::string& name, const Bytes& contents) {
    try {
        const host::PeFile pe = host::PeFile::parse(name, contents);
        const host::ModuleView view(pe);
        auto described = host::moduleSummary(view, host::readGaugeRecords(view));
        described.erase("bitmaps");
        return described.dump();
    } catch (const host::LoadError& error) {
        return error.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: slim_seed <output dir> <module>...\n", stderr);
        return 2;
    }
    const std::filesystem::path outputDir = argv[1];
    std::filesystem::create_directories(outputDir);
    try {
        for (int i = 2; i < argc; ++i) {
            const std::filesystem::path file = argv[i];
            std::ifstream in(file, std::ios::binary);
            const Bytes original{std::istreambuf_iterator<char>(in), {}};
            const Bytes slimmed = slim(original, host::PeFile::parse(file.string(), original));
            // What the fuzzer starts from must still read as the module did.
            if (description(file.string(), slimmed) != description(file.string(), original))
                throw host::LoadError(file.string() + ": the slimmed copy reads differently");
            std::ofstream out(outputDir / file.filename(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(slimmed.data()), std::streamsize(slimmed.size()));
        }
    } catch (const host::LoadError& error) {
        std::fprintf(stderr, "slim_seed: %s\n", error.what());
        return 1;
    }
    return 0;
}
