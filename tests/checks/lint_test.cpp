// Checking gauge files without running them: every shipped plug-in lints
// clean, and each check finds its fault, and nothing else, in a fixture with
// that one fault: a gauge built so (tests/fixtures/lint_gauges.h), or a shipped
// gauge with a few bytes changed.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "host/checks/checks.h"
#include "host/reader/bitmap_format.h"
#include "host/reader/gauge_records.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The vector's iterator constructor reads to the end of the stream. A file that cannot be opened
// gives an empty vector, not an error.
Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Little-endian, as PE files are. The top byte is widened to unsigned before its shift, because a
// byte of 0x80 or more shifted by 24 would not fit an int. The caller keeps at + 3 within the
// bytes.
std::uint32_t u32At(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// Writes the low byte first: 1031, which is 0x407, becomes 07 04 00 00. The product 8 * i is taken
// before the shift.
void setU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> 8 * i);
}

// Overwrites the first match in place, so the file keeps its length and every offset in it holds.
// `to` must not be longer than `from`, or it would run over what follows. A failed ASSERT leaves
// only this function; the caller carries on with the bytes unchanged.
void replaceOnce(Bytes& bytes, std::string_view from, std::string_view to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

host::PeFile parsed(const Bytes& bytes) { return host::PeFile::parse("patched", bytes); }

// Turns an address in the loaded image into a place in the file: with a section at RVA 0x2000
// stored from 0x800, RVA 0x2240 is at 0xa40. The RVA must lie in a section, since the result of
// the lookup is used unchecked.
std::size_t fileOffset(const host::PeFile& pe, std::uint32_t rva) {
    const host::Section* section = pe.sectionAt(rva);
    return section->rawOffset + (rva - section->rva);
}

// The distance of the resource's data from the start of the image is its RVA, which holds only
// while the data is a view into that image and not a copy. The bitmap must exist.
std::uint32_t bitmapRva(const host::PeFile& pe, std::uint32_t id) {
    return std::uint32_t(pe.findResource(host::kBitmapResource, id)->data.data() - pe.image().data());
}

// The patches of shipped gauges, each making one fault.
void noMzSignature(Bytes& bytes) { bytes[0] = 'X'; }

// The length of 8 takes the terminating zero into the pattern, so a longer name that merely begins
// with Linkage does not match. The seven new letters leave that zero standing.
void linkageUnexported(Bytes& bytes) { replaceOnce(bytes, std::string_view("Linkage\0", 8), "Linkagf"); }

void textWritable(Bytes& bytes) {
    // The word at 0x3c gives the offset of the PE signature, and the COFF header follows its four
    // bytes.
    const std::size_t coff = u32At(bytes, 0x3c) + 4;
    // The section table comes after the 20-byte COFF header and the optional header, whose size is
    // the 16-bit field at offset 16.
    const std::size_t sections = coff + 20 + (bytes[coff + 16] | bytes[coff + 17] << 8);
    // Offset 36 of a section header holds its flags. The write flag is added by OR, so .text stays
    // executable and the check meets both at once.
    setU32(bytes, sections + 36, u32At(bytes, sections + 36) | 0x80000000);  // the first is .text
}

// Both names have twelve letters, so nothing else in the import table moves.
void importsLoadLibraryW(Bytes& bytes) { replaceOnce(bytes, "LoadLibraryA", "LoadLibraryW"); }

// The battery master's lever up has 16 bits per pixel.
void sixteenBitLeverUp(Bytes& bytes) {
    const host::PeFile pe = parsed(bytes);
    // A bitmap resource starts at its info header, without the file header a .bmp has, so the bit
    // count is at offset 14. Writing its low byte is enough, as 24 and 8 leave the high byte zero.
    bytes[fileOffset(pe, bitmapRva(pe, 0x1101)) + 14] = 16;  // the info header's bits per pixel
}

// The DME's first lever, the selector, shows three frames, where the art has two.
void threeFrameSelector(Bytes& bytes) {
    const host::PeFile pe = parsed(bytes);
    const host::ModuleView view(pe);
    const host::GaugeRecords records = host::readGaugeRecords(view);
    // Takes the first icon in the order the records are read, so a lever placed before the
    // selector would be patched in its stead.
    const auto icon = std::ranges::find(records.elements, host::kKindIcon, &host::ElementNode::kind);
    const std::uint32_t frameCount = icon->record.address() + icon->record.layout().field("frameCount").offset;
    // The field's address is one in the loaded image; it goes to an RVA and then to a file offset
    // before the write. With a count of 3 the lint looks for frame 2 at bitmapId + 6, which is
    // 3006 or 0xbbe.
    setU32(bytes, fileOffset(pe, view.rva(frameCount)), 3);
}

// Bitmap 2003, the DME's power lever up, moves from language 1033 to 1031: its
// entry in the resource directory names the language and points to the data
// entry holding the bitmap's RVA.
void germanPowerLeverUp(Bytes& bytes) {
    const host::PeFile pe = parsed(bytes);
    const auto rsrc = std::ranges::find(pe.sections(), ".rsrc", &host::Section::name);
    const std::size_t start = rsrc->rawOffset, end = start + rsrc->rawSize;
    // A data entry begins with the RVA of its data, so the first aligned word in .rsrc equal to
    // the bitmap's RVA is taken as the entry.
    std::size_t dataEntry = start;
    while (dataEntry + 4 <= end && u32At(bytes, dataEntry) != bitmapRva(pe, 2003)) dataEntry += 4;
    // A directory entry is two words, an id and an offset counted from the start of .rsrc. The
    // step is 4 and not 8 because directory headers and names lie between the entries.
    for (std::size_t at = start; at + 8 <= end; at += 4) {
        if (u32At(bytes, at) == 1033 && u32At(bytes, at + 4) == dataEntry - start) {
            // Only this one entry changes; the other bitmaps keep their language, so the lint has
            // a single finding to report.
            setU32(bytes, at, 1031);
            return;
        }
    }
    FAIL() << "no directory entry for bitmap 2003";
}

using Patch = void (*)(Bytes&);

// `check` also names the scratch folder of a patched gauge, so one gauge patched for different
// checks gets a file for each.
struct Case {
    const char* check;
    const char* fixture;  // built as tests/fixtures/lint_gauges.h says, or a shipped gauge with the patch
    Patch patch;
    const char* expected;  // the one line lint prints
};

// The lines are compared whole, addresses included. These count from the module's preferred base:
// .text at RVA 0x1000 reads 0x10001000. A build that lays a gauge out differently therefore needs
// new addresses here.
const Case kCases[] = {
    {"read", "qelt_bat_mstr", noMzSignature, "qelt_bat_mstr.gau: error: not a PE file (no MZ signature) [read]"},
    {"exports", "vorn_gear_pos", linkageUnexported,
     "vorn_gear_pos.gau: error: module at 0x10000000: no Linkage export [exports]"},
    {"exports", "lint_readonly_linkage", nullptr,
     "lint_readonly_linkage.gau: error: Linkage at 0x10003020: lies in .rdata, which is not writable, and the host "
     "writes into it [exports]"},
    {"exports", "lint_linkage_in_code", nullptr,
     "lint_linkage_in_code.gau: error: Linkage at 0x10001060: lies in .text, which is code, not data [exports]"},
    {"header", "lint_nominal_size", nullptr,
     "lint_nominal_size.gau: error: gauge header at 0x10002160 (nominalSize): is 101, not 100 as in a version-800 "
     "header [header]"},
    {"sections", "qelt_bat_mstr", textWritable,
     "qelt_bat_mstr.gau: error: section at 0x10001000 (.text): is writable and executable [sections]"},
    {"sections", "lint_entry_in_data", nullptr,
     "lint_entry_in_data.gau: error: module at 0x10000000 (entry point): 0x100022e0 lies in .data, which is not "
     "code [sections]"},
    {"imports", "vorn_gear_pos", importsLoadLibraryW,
     "vorn_gear_pos.gau: warning: import at 0x10005040: KERNEL32.dll!LoadLibraryW is not one the host provides, so "
     "the gauge does not load here [imports]"},
    {"pointers", "lint_callback_in_data", nullptr,
     "lint_callback_in_data.gau: error: icon at 0x10002240 (updateCallback): 0x10002320 lies in .data, which is not "
     "code [pointers]"},
    {"pointers", "broken_outside_record", nullptr,
     "broken_outside_record.gau: error: static image at 0x10002020 (children[0]): element at 0x00000010 lies "
     "outside the image [pointers]"},
    {"relocations", "lint_fixed_address", nullptr,
     "lint_fixed_address.gau: error: mouse rect at 0x100020cc (handlerData): no base relocation covers it: loaded "
     "away from its preferred base, it would point into nowhere [relocations]"},
    {"lists", "lint_element_loop", nullptr,
     "lint_element_loop.gau: error: icon at 0x10002240 (children[0]): element at 0x10002040 is reached twice (a "
     "loop or a shared child) [lists]"},
    {"lists", "lint_open_mouse_parent", nullptr,
     "lint_open_mouse_parent.gau: error: mouse rect at 0x100020f8: 1 parent area(s) left open at the end [lists]"},
    {"elements", "lint_unknown_kind", nullptr,
     "lint_unknown_kind.gau: error: element at 0x10002240 (kind): unknown element kind 2 [elements]"},
    {"scales", "lint_falling_scale", nullptr,
     "lint_falling_scale.gau: error: scale point at 0x100022f8 (value): 0 is not above the value of the point "
     "before it, 1 [scales]"},
    {"scales", "lint_empty_scale", nullptr,
     "lint_empty_scale.gau: error: needle at 0x10002320 (scaleCount): is 0: the needle has no scale points [scales]"},
    {"placement", "lint_lever_off_face", nullptr,
     "lint_lever_off_face.gau: warning: icon at 0x10002240 (posX): the position (80, 1) lies off the face, 80 x 135 "
     "[placement]"},
    {"mouse-areas", "lint_area_off_face", nullptr,
     "lint_area_off_face.gau: warning: mouse rect at 0x100020cc: the box at (3, 2), 78 x 128, does not lie on the "
     "face, 80 x 135 [mouse-areas]"},
    {"bitmaps", "lint_missing_frame", nullptr,
     "lint_missing_frame.gau: error: icon at 0x10002240 (bitmapId): bitmap 0x1102 (frame 2 of 3, bitmapId + 2) is "
     "not among the module's bitmaps [bitmaps]"},
    {"bitmaps", "lint_missing_window", nullptr,
     "lint_missing_window.gau: error: moving image at 0x100022e0 (bitmapId): window bitmap 0x1102 (bitmapId + 1) is "
     "not among the module's bitmaps [bitmaps]"},
    {"bitmaps", "oskdme", threeFrameSelector,
     "oskdme.gau: error: icon at 0x100023e0 (bitmapId): bitmap 0xbbe (frame 2 of 3, bitmapId + 6) is not among the "
     "module's bitmaps [bitmaps]"},
    {"bitmap-formats", "qelt_bat_mstr", sixteenBitLeverUp,
     "qelt_bat_mstr.gau: error: icon at 0x10002240 (bitmapId): bitmap 0x1101 (frame 1 of 2, bitmapId + 1): 16 bits "
     "per pixel (24 or 8 expected) [bitmap-formats]"},
    {"bitmap-language", "oskdme", germanPowerLeverUp,
     "oskdme.gau: warning: icon at 0x10002220 (bitmapId): bitmap 0x7d3 (frame 1 of 2, bitmapId + 3) is in language "
     "1031, not 1033 [bitmap-language]"},
};

// Each case's file: the fixture as built, or the patched gauge in a scratch directory.
fs::path fileOf(const Case& c) {
    const std::string name = std::string(c.fixture) + ".gau";
    if (c.patch == nullptr) return fs::path(FIXTURE_DIR) / name;
    Bytes bytes = readFile(test::gaugePath(c.fixture));
    c.patch(bytes);
    const fs::path dir = fs::temp_directory_path() / "lint-test" / c.check;
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is returned. It keeps the gauge's own name, with which the expected
    // line begins.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return dir / name;
}

TEST(Lint, ShippedPlugInsAreClean) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(GAUGE_DIR)) files.push_back(entry.path());
    // Without this an empty gauge folder would pass, as the loop below would have nothing to
    // check.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Any finding fails the test, warnings as well as errors.
        for (const host::Finding& finding : host::lintFile(file.string())) ADD_FAILURE() << finding.line(file);
    }
}

TEST(Lint, EachCheckFindsItsFaultAndNothingElse) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.check) + ", " + c.fixture);
        const fs::path file = fileOf(c);
        std::vector<std::string> lines;
        for (const host::Finding& finding : host::lintFile(file.string())) {
            // The severity a finding carries must be the one its check is listed with.
            EXPECT_EQ(finding.severity, host::check(finding.check).severity) << finding.check;
            // Only the file name goes into the line, so the scratch or fixture folder does not
            // enter the comparison.
            lines.push_back(finding.line(file.filename()));
        }
        // Comparing the whole list catches a missing finding, a second one and a changed wording
        // alike.
        EXPECT_EQ(lines, std::vector<std::string>{c.expected});
    }
}

// Goes from the registered checks to the cases, so a newly added check fails here until kCases has
// a case under its name.
TEST(Lint, EveryCheckHasAFixture) {
    std::set<std::string_view> tested;
    for (const Case& c : kCases) tested.insert(c.check);
    for (const host::Check& check : host::checks()) EXPECT_TRUE(tested.contains(check.name)) << check.name;
}

}  // namespace
