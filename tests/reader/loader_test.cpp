/*
 * Loads gauge files through host::LoadedGauge and holds it to both outcomes: a sound gauge is
 * relocated and its pointers resolve, and a damaged one is refused with a one-line LoadError. Most
 * refusals start from a good gauge read into memory, which is cut short or patched, written to the
 * temp directory and passed by path to expectLoadError.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support.h"

namespace {

std::vector<char> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of its statement, so the bytes are on file before
// the path is returned. A name used again overwrites the earlier file.
std::filesystem::path writeTemp(const std::string& name, const std::vector<char>& bytes) {
    auto file = std::filesystem::temp_directory_path() / ("gauge-loader-" + name);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Patches the first match in place. Text of equal length leaves the file's later offsets as they
// were.
void replaceOnce(std::vector<char>& bytes, const std::string& from, const std::string& to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

// The load fails with exactly one line that contains the expected words.
void expectLoadError(const std::filesystem::path& file, const std::string& words) {
    try {
        host::LoadedGauge gauge(file, {test::emptyDir()});
        FAIL() << file << " loaded";
    } catch (const host::LoadError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(words), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(Loader, RelocatesAnImageThatMissesItsPreferredBase) {
    auto gauge = test::load("vorn_gear_pos");
    EXPECT_NE(gauge->image().base(), gauge->image().preferredBase());
    // Pointers inside the records were relocated: the name and the root resolve.
    EXPECT_STREQ(gauge->header800().name, "vorn_gear_pos");
    EXPECT_EQ(gauge->root()->gauge, gauge->header());
}

TEST(Loader, RejectsTruncatedFiles) {
    const auto bytes = readFile(test::gaugePath("vorn_gear_pos"));
    // 0x40 keeps the DOS header whole and nothing after it; the last length drops a single byte.
    for (std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{0x40}, std::size_t{0x90}, std::size_t{0x200},
                               bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        expectLoadError(writeTemp("truncated.gau", {bytes.begin(), bytes.begin() + length}), "truncated.gau");
    }
}

TEST(Loader, RejectsFilesThatAreNotGauges) {
    expectLoadError(writeTemp("text.gau", {'#', ' ', 'R', 'E', 'A', 'D', 'M', 'E', '\n'}), "not a PE file");

    auto wrongMachine = readFile(test::gaugePath("vorn_gear_pos"));
    const auto peOffset = *reinterpret_cast<const std::uint32_t*>(&wrongMachine[0x3c]);
    // The machine field follows the four-byte PE signature. Low byte first, 0x64 0x86 reads
    // 0x8664, which is x86-64.
    wrongMachine[peOffset + 4] = char(0x64);
    wrongMachine[peOffset + 5] = char(0x86);
    expectLoadError(writeTemp("machine.gau", wrongMachine), "machine");

    auto noLinkage = readFile(test::gaugePath("vorn_gear_pos"));
    // The explicit length 8 takes the closing zero into the search.
    replaceOnce(noLinkage, std::string("Linkage\0", 8), std::string("Linkagf\0", 8));
    expectLoadError(writeTemp("nolinkage.gau", noLinkage), "no Linkage export");
}

TEST(Loader, NamesAnUnknownImport) {
    auto bytes = readFile(test::gaugePath("vorn_gear_pos"));
    replaceOnce(bytes, "LoadLibraryA", "LoadLibraryW");
    expectLoadError(writeTemp("import.gau", bytes), "KERNEL32.dll!LoadLibraryW");
}

}  // namespace
