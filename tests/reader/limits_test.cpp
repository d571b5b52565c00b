// What the reader's fuzzing found, and the limits it asked for: a shipped gauge
// with a few bytes changed is described or refused in one line, never more.
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "host/reader/gauge_summary.h"
#include "host/reader/gauge_records.h"
#include "support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readGauge(const std::string& name) {
    std::ifstream in(test::gaugePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

host::PeFile parse(const Bytes& bytes) { return host::PeFile::parse("changed.gau", bytes); }

// Where the byte at an address of the module lies in its file.
std::size_t fileOffset(const host::PeFile& file, std::uint32_t address) {
    const std::uint32_t rva = address - file.preferredBase();
    const host::Section* section = file.sectionAt(rva);
    EXPECT_NE(section, nullptr);
    return section->rawOffset + (rva - section->rva);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// A field of the gauge header, as the reader finds it.
std::uint32_t headerField(const Bytes& bytes, const char* field) {
    const host::PeFile file = parse(bytes);
    const host::ModuleView view(file);
    return host::readGaugeRecords(view).header->u32(field);
}

TEST(ReaderLimits, DescribesAGaugeNameThatIsNotTextEscaped) {
    Bytes bytes = readGauge("vorn_gear_pos");
    const std::size_t name = fileOffset(parse(bytes), headerField(bytes, "name"));
    bytes[name + 4] = 0xa6;  // "vorn\xa6gear_pos": not UTF-8, which the JSON text cannot hold as it is
    const host::PeFile file = parse(bytes);
    const host::ModuleView view(file);
    const auto description = host::moduleSummary(view, host::readGaugeRecords(view));
    EXPECT_EQ(description["header"]["name"], "vorn\\xa6gear_pos");
    EXPECT_NO_THROW(static_cast<void>(description.dump(2)));
}

TEST(ReaderLimits, RefusesOverlappingSections) {
    Bytes bytes = readGauge("vorn_gear_pos");
    const host::PeFile file = parse(bytes);
    ASSERT_GE(file.sections().size(), 2u);
    // The second section header's VirtualAddress, moved onto the first section.
    std::uint32_t peOffset;
    std::memcpy(&peOffset, &bytes[0x3c], 4);
    const std::size_t optionalSize = bytes[peOffset + 20] | bytes[peOffset + 21] << 8;
    const std::size_t secondSection = peOffset + 24 + optionalSize + 40;
    put32(bytes, secondSection + 12, file.sections()[0].rva);
    try {
        static_cast<void>(parse(bytes));
        FAIL() << "overlapping sections read";
    } catch (const host::LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("overlaps section .text"), std::string::npos) << error.what();
    }
}

}  // namespace
