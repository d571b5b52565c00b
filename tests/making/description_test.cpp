// Gauge descriptions: what the format reads, every mistake as one line at its
// line of the file, and pictures converted as the project's own art is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "host/making/art.h"
#include "host/making/description/description.h"
#include "host/making/gauge_source.h"
#include "host/making/pictures.h"
#include "host/drawing/png.h"

namespace {

namespace fs = std::filesystem;
using namespace host::making;
using host::Image;
using host::Pixel;

// A dial, a lamp, a drum and a click area; every case below changes one line.
const std::vector<std::string> kLines = {
    R"(gauge = "test_gauge")",                         // 1
    R"(sound_library = true)",                         // 2
    R"()",                                             // 3
    R"([face])",                                       // 4
    R"(name = "plate")",                               // 5
    R"(picture = "face.bmp")",                         // 6
    R"()",                                             // 7
    R"([[element]])",                                  // 8
    R"(name = "needle")",                              // 9
    R"(kind = "needle")",                              // 10
    R"(picture = "needle.bmp")",                       // 11
    R"(position = [50, 50])",                          // 12
    R"(pivot = [4, 4])",                               // 13
    R"(variable = "rpm1")",                            // 14
    R"(scale = [[0, -90], [1000, 0], [2000, 90]])",    // 15
    R"()",                                             // 16
    R"([[element]])",                                  // 17
    R"(name = "lamp")",                                // 18
    R"(kind = "icon")",                                // 19
    R"(frames = ["off.bmp", "on.bmp"])",               // 20
    R"(position = [10, 10])",                          // 21
    R"(variable = "battery")",                         // 22
    R"()",                                             // 23
    R"([[element]])",                                  // 24
    R"(name = "drum")",                                // 25
    R"(kind = "strip")",                               // 26
    R"(picture = "strip.bmp")",                        // 27
    R"(window = "window.bmp")",                        // 28
    R"(position = [70, 10])",                          // 29
    R"()",                                             // 30
    R"([element.y])",                                  // 31
    R"(variable = "flaps")",                           // 32
    R"(range = [0, 50])",                              // 33
    R"()",                                             // 34
    R"([[area]])",                                     // 35
    R"(box = [0, 60, 100, 40])",                       // 36
    R"(event = "battery.toggle")",                     // 37
};

// A PNG file's headers, of a picture whose pixels are not there: four bytes of data where they would be.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    // PNG stores its numbers with the highest byte first, whatever the machine's own order: 8192,
    // which is 0x2000, becomes the bytes 00 00 20 00. The string is built from a list of
    // characters, so its zero bytes count towards its length.
    const auto be32 = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16 & 0xff), char(value >> 8 & 0xff), char(value & 0xff)};
    };
    // Takes the four letters of the chunk's type and its data as one string, because the checksum
    // covers both, while the length in front counts the data alone. For IHDR the string is 4 + 4 +
    // 4 + 5 = 17 bytes, so the length written is 13.
    const auto chunk = [&](const std::string& typeAndData) {
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size()));
        return be32(std::uint32_t(typeAndData.size() - 4)) + typeAndData + be32(std::uint32_t(crc));
    };
    // The five bytes after the size say 8 bits a channel, colour without alpha, and the standard
    // compression, filter and no interlacing. The checksums are right, so the headers can be read
    // and the size they give is the one a case is about.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR" + be32(width) + be32(height) + std::string{8, 2, 0, 0, 0}) +
           chunk("IDAT" + be32(0)) + chunk("IEND");
}

// Gives each test a fresh folder holding the pictures that kLines names and some that must be
// refused. A test calls read() with at most one line changed, which writes gauge.toml there,
// parses it and loads its art. The folder is made again for each test, so files written or renamed
// by one do not reach the next.
class Descriptions : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folders. Whatever an earlier run left under the same number is removed first, since
        // mkfifo and create_symlink below fail on a name that exists.
        dir = fs::temp_directory_path() / ("panelhost-description-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The sizes carry the cases below: the strip is 10 wide, so window.bmp fits it and
        // wide_window.bmp, 12 wide, does not; the lamp's two frames are both 20 x 20, while
        // needle.bmp at 40 x 9 cannot stand in for one of them.
        const std::pair<const char*, Image> pictures[] = {
            {"face.bmp", Image(100, 100, {30, 30, 30, 255})},   {"needle.bmp", Image(40, 9, {240, 240, 240, 255})},
            {"off.bmp", Image(20, 20, {90, 20, 20, 255})},      {"on.bmp", Image(20, 20, {250, 60, 60, 255})},
            {"strip.bmp", Image(10, 60, {200, 200, 200, 255})}, {"window.bmp", Image(10, 20, {1, 1, 1, 255})},
            {"wide_window.bmp", Image(12, 20, {1, 1, 1, 255})},
        };
        for (const auto& [name, image] : pictures) write(name, bitmapFile({image, std::nullopt}, 24));
        // Pictures read and refused without decoding: what is not a file, a link leading out of the
        // folder, and PNG files whose headers promise more pixels than a gauge may have (nothing follows).
        ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
        // Lands beside the test's folder, not in it, so TearDown has to remove it by name. It is a
        // proper bitmap, so the case that reaches it through the link can fail only for where it
        // lies.
        write("../outside-" + std::to_string(getpid()) + ".bmp", bitmapFile({Image(9, 9), std::nullopt}, 24));
        // A relative link target is resolved from the folder the link is in, so this leads to the
        // file just written one level up.
        fs::create_symlink("../outside-" + std::to_string(getpid()) + ".bmp", dir / "outside.bmp");
        write("huge.png", pngHeader(8192, 8192));
        // Each side is within the 4096 allowed, so only the total can refuse it: 1100 x 1000 is
        // 1100000 pixels, over the 1048576 that a gauge's pictures may have together.
        write("wide.png", pngHeader(1100, 1000));
    }
    void TearDown() override {
        // Removing the folder removes the link outside.bmp but not the file it points to, hence
        // the second removal.
        fs::remove_all(dir);
        fs::remove(dir.parent_path() / ("outside-" + std::to_string(getpid()) + ".bmp"));
    }

    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before anything reads it. Binary mode keeps the bytes unchanged.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    // The description with line `line` (1-based) replaced, read with its pictures.
    Description read(std::size_t line = 0, const std::string& text = "") const {
        std::string all;
        // Line numbers start at 1, so the default of 0 matches no line and leaves the description
        // whole. A replacement may hold a line break: the bell case puts two lines at 37, and its
        // error is then expected at 38.
        for (std::size_t i = 0; i < kLines.size(); ++i) all += (i + 1 == line ? text : kLines[i]) + "\n";
        write("gauge.toml", all);
        // The text is parsed first and the pictures are loaded after it. An error from either step
        // passes to the caller, so one table of cases can cover both.
        Description description = readDescription(dir / "gauge.toml");
        readArt(description);
        return description;
    }

    fs::path dir;
};

TEST_F(Descriptions, ReadWhatTheyDescribe) {
    const Description d = read();
    // The face counts as element 0, ahead of the three [[element]] tables. The test stops here if
    // the count is wrong, because the lines below index up to 3.
    ASSERT_EQ(d.elements.size(), 4u);
    EXPECT_EQ(d.gauge, "test_gauge");
    EXPECT_TRUE(d.soundLibrary);
    // Pictures numbered as the shipped gauges number theirs: the face 0x100, the elements 0x1100, 0x1200, ...
    EXPECT_EQ(d.elements[0].bitmapId, 0x100u);
    EXPECT_EQ(d.elements[1].bitmapId, 0x1100u);
    EXPECT_EQ(d.elements[2].bitmapId, 0x1200u);
    EXPECT_EQ(d.elements[3].bitmapId, 0x1300u);
    // Angles are degrees clockwise from straight up, a point 100 pixels out from the turning point.
    const std::vector<ScalePoint>& scale = d.elements[1].scale;
    ASSERT_EQ(scale.size(), 3u);
    // The needle turns about (50, 50) and y grows downwards, so an angle a gives x = 50 + 100 sin
    // a and y = 50 - 100 cos a. For -90 degrees that is (-50, 50), for 0 it is (50, -50) and for
    // 90 it is (150, 50).
    EXPECT_EQ(std::pair(scale[0].px, scale[0].py), std::pair(-50, 50));
    EXPECT_EQ(std::pair(scale[1].px, scale[1].py), std::pair(50, -50));
    EXPECT_EQ(std::pair(scale[2].px, scale[2].py), std::pair(150, 50));
    EXPECT_EQ(d.elements[1].reading.token, 700u);
    // The lamp names no parent in kLines, so it hangs on the face, which is called plate there.
    EXPECT_EQ(d.elements[2].parent, "plate");
    // The [element.y] table belongs to the [[element]] above it, the drum. There is no
    // [element.x], so the other axis must stay unset.
    EXPECT_EQ(d.elements[3].yAxis->reading.token, 907u);
    EXPECT_FALSE(d.elements[3].xAxis);
    ASSERT_EQ(d.areas.size(), 1u);
    EXPECT_EQ(d.areas[0].event, 66241u);
    EXPECT_EQ(d.areas[0].cursor, 5);  // a switch's, unless the area says otherwise
}

TEST_F(Descriptions, MistakesAreOneLineAtTheirLine) {
    struct Case {
        std::size_t line;
        std::string text;
        int reported;  // the line the error names
        // A part of the message, not the whole. An empty string is found in any message, so such a
        // case checks only the place and that the message is one line.
        std::string says;
    };
    const Case cases[] = {
        {14, R"(variable = "rpm9")", 14, "no variable is called 'rpm9' (did you mean rpm1"},
        {15, R"(scale = [[0, -90], [2000, 0], [1000, 90]])", 15,
         "the scale is out of order: its values must rise, and 1000 follows 2000"},
        {28, R"(window = "wide_window.bmp")", 28, "the strip of drum, 10 x 60, is smaller than its window, 12 x 20"},
        {36, R"(box = [0, 60, 100, 41])", 36, "area 1, 100 x 41 at (0, 60), does not lie on the face, 100 x 100"},
        {21, R"(position = [100, 10])", 21, "lamp at (100, 10) lies off the face, 100 x 100"},
        {37, R"(event = "battery.toggel")", 37, "no key event is called 'battery.toggel' (did you mean battery.toggle"},
        {21, R"(colour = "red")", 21, "'colour' is not a key of element 2"},
        {19, R"(kind = "lamp")", 19, "'lamp' is not a kind of element: static, icon, needle or strip"},
        {12, R"(position = "middle")", 12, "'position' must be a list in brackets, not text"},
        {13, R"(pivot = [4, 4, 4])", 13, "'pivot' must list 2 items, not 3"},
        {11, R"(picture = "nowhere.png")", 11, "nowhere.png"},
        {11, R"(picture = "../needle.bmp")", 11, "is not a picture in the description's folder"},
        {11, R"(picture = "/etc/passwd.bmp")", 11, "is not a picture in the description's folder"},
        {11, R"(picture = "needle.gif")", 11, "is not a PNG or BMP picture"},
        {20, R"(frames = ["off.bmp", "needle.bmp"])", 20, "frame 1 of lamp is 40 x 9, frame 0 20 x 20"},
        {21, R"(steps = [[0, 0], [1, 2]])", 21, "'steps' must be 0 to 1, not 2"},
        {22, R"(variable = "battery)", 22, ""},  // the TOML reader's own words
        {22, "", 17, "element 2 shows no variable"},
        {22, R"(ratio = ["fuel.left", "fuel.left.capacity"])", 2, "cannot bind the sound library"},
        {18, R"(name = "gauge")", 18, "C++ or the gauge runtime keeps it for itself"},
        {18, R"(name = "Lamp")", 18, "'Lamp' is not an element name"},
        {18, R"(name = "needle")", 17, "another element is called 'needle' already"},
        {21, R"(parent = "dial")", 17, "the parent 'dial' is not the face or an element described before lamp"},
        {21, R"(id = 0x1100)", 17, "picture number 0x1100 of lamp is taken"},
        {1, R"(gauge = "oil-temp")", 1, "'oil-temp' is not a gauge name"},
        {33, R"(range = [50, 0])", 33, "'range' must run from a low value to a higher one"},
        {11, R"(picture = "pipe.bmp")", 11, "pipe.bmp: cannot read: it is a named pipe, not a picture"},
        {11, R"(picture = "outside.bmp")", 11, "'outside.bmp' leads out of the description's folder, to /"},
        {6, R"(picture = "huge.png")", 6,
         "huge.png is 8192 x 8192 pixels: a gauge's picture is at most 4096 pixels a side"},
        {6, R"(picture = "wide.png")", 6,
         "the pictures so far come to 1100000 pixels, more than a gauge's pictures can together (1048576)"},
        // Text that becomes a C string in the plug-in is printable ASCII, on one line.
        {2, R"(tooltip = "caf\u00e9")", 2, "'tooltip' must be 1 to 200 printable ASCII characters"},
        {2, R"(tooltip = "two\nlines")", 2, "'tooltip' must be 1 to 200 printable ASCII characters"},
        {37, "event = \"battery.toggle\"\nsound = \"bell\\u0007.wav\"", 38,
         "'sound' must be 1 to 200 printable ASCII characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read(c.line, c.text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const DescriptionError& error) {
            const std::string message = error.what();
            // A message has to open with the file's path, the line and a colon, as in
            // "gauge.toml:14: ", with the full path in front.
            const std::string where = (dir / "gauge.toml").string() + ":" + std::to_string(c.reported) + ": ";
            EXPECT_TRUE(message.starts_with(where)) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Copies the whole stream, zero bytes and line ends included. A file that cannot be opened
    // gives an empty string, which then fails the comparison instead of throwing.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The shipped art, 24-bit and 8-bit, comes through byte for byte.
TEST_F(Descriptions, BitmapFilesComeThroughAsTheyAre) {
    for (const char* file : {"vorn_RPM_1/0x100.bmp", "vorn_boom_warning/0x1101.bmp", "PropOSKflaps/0x1200.bmp"}) {
        SCOPED_TRACE(file);
        const fs::path path = fs::path(ART_DIR) / file;
        const SourcePicture picture = readPicture(path, true);
        // A picture keeps its palette only if its file had one, so this picks the depth the file
        // was stored in. Writing at the other depth could not give the same bytes.
        const unsigned depth = picture.indexed ? 8 : 24;
        EXPECT_EQ(bitmapFile(picture, depth), fileBytes(path));
    }
}

// In an overlay a PNG's alpha says what is transparent: pure black. Opaque
// black stays visible as (1, 1, 1); in the face nothing changes. A palette
// made for a picture keeps pure black at entry 0, for exactly the transparent pixels.
TEST_F(Descriptions, PngTransparencyBecomesTheHostsBlack) {
    Image png(4, 1);
    // One pixel for each outcome: fully transparent, opaque black, and one colour at alpha 100 and
    // at alpha 200. The colour at 100 is expected to become transparent and the one at 200 to
    // become opaque.
    png.pixels = {{0, 0, 0, 0}, {0, 0, 0, 255}, {200, 30, 30, 100}, {200, 30, 30, 200}};
    host::writePng(dir / "lamp.png", png);
    const Image overlay = readPicture(dir / "lamp.png", true).image;
    const std::vector<Pixel> expected = {{0, 0, 0, 255}, {1, 1, 1, 255}, {0, 0, 0, 255}, {200, 30, 30, 255}};
    EXPECT_EQ(overlay.pixels, expected);
    EXPECT_EQ(readPicture(dir / "lamp.png", false).image.pixels[1], (Pixel{0, 0, 0, 255}));

    // An empty picture stands in when there is no palette, so the check below never reads an
    // optional without a value.
    const host::IndexedPicture indexed = readPicture(dir / "lamp.png", true).indexed.value_or(host::IndexedPicture{});
    EXPECT_TRUE(indexed.indices.empty());  // a PNG has no palette of its own
    // Writing at 8 bits forces a palette to be made. The result is read back from a file, so the
    // checks below cover the writing and the reading as well as the choice of colours.
    const std::string bitmap = bitmapFile(readPicture(dir / "lamp.png", true), 8);
    write("lamp.bmp", bitmap);
    const SourcePicture eight = readPicture(dir / "lamp.bmp", true);
    ASSERT_TRUE(eight.indexed);
    EXPECT_EQ(eight.indexed->palette[0], (Pixel{0, 0, 0, 255}));
    // Pixels 0 and 2 are the transparent ones and must share entry 0. Pixels 1 and 3 are visible,
    // so they must not, even though pixel 1 differs from pure black by only one step in each
    // channel.
    EXPECT_EQ(eight.indexed->indices[0], 0);
    EXPECT_EQ(eight.indexed->indices[2], 0);
    EXPECT_NE(eight.indexed->indices[1], 0);
    EXPECT_NE(eight.indexed->indices[3], 0);
    EXPECT_EQ(eight.image.pixels[1], (Pixel{1, 1, 1, 255}));
}

// The description's file name goes into the generated source only where it is a gauge name: no other name,
// whatever it holds, is written there.
TEST_F(Descriptions, OnlyAGaugeNameOfTheFileGoesIntoTheSource) {
    // Most of these names hold a character that could end a comment, a string or a line if copied
    // into source. Two do not: con is plain letters and is still no gauge name, and test_gauge.txt
    // has a good stem but the wrong ending.
    const struct {
        std::string file;
        bool named;
    } cases[] = {
        {"test_gauge.toml", true},  {"two words.toml", false},    {"x\nexecute_process(COMMAND id)\n#.toml", false},
        {"end*.toml", false},       {"a??.toml", false},          {"${HOME}.toml", false},
        {"quote\".toml", false},    {"back\\slash.toml", false}, {"caf\xc3\xa9.toml", false},
        {"bell\x07.toml", false},   {"con.toml", false},          {"test_gauge.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Needed in each round, because the rename below takes gauge.toml away.
        read();  // gauge.toml and its pictures
        fs::rename(dir / "gauge.toml", dir / c.file);
        // Only the text is parsed here, without readArt: the source is made from the description
        // alone.
        const std::string source = gaugeSource(readDescription(dir / c.file));
        EXPECT_EQ(source.find(c.file) != std::string::npos, c.named);
        // The wording that replaces the name must appear exactly when the name does not, so a
        // source with neither or with both fails.
        EXPECT_EQ(source.find("from its description") != std::string::npos, !c.named);
    }
}

}  // namespace
