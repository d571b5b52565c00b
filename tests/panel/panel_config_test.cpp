// Panel configurations read as the simulator reads them: every window with its
// title, size, background and keys, virtual cockpits, parameter strings, any
// case and spacing, the first of a key given twice; and every count or size
// beyond the limits refused at its line before anything is made for it.
#include <gtest/gtest.h>

#include "host/panel/panel_config.h"

namespace {

namespace fs = std::filesystem;
using host::ConfigError;
using host::parsePanelConfig;

// The tests below pin line numbers of this file, such as 15 for the first gauge and 20 to 25 for
// the radio window's keys, so a line added or removed near its top shifts those expectations.
const fs::path kAircraft = fs::path(FIXTURE_SOURCE_DIR) / "aircraft" / "panel" / "panel.cfg";

TEST(PanelConfigReading, TheFixtureAircraftAsAuthorsWriteIt) {
    const host::PanelConfig config = host::readPanelConfig(kAircraft);
    ASSERT_EQ(config.windows.size(), 2u);
    ASSERT_EQ(config.vcockpits.size(), 1u);

    const host::PanelWindow& main = config.windows[0];
    EXPECT_EQ(main.section, "Window00");
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.background, "panel_bg.bmp");
    // A window without size_mm keeps an empty size here, though it names a bitmap; the bitmap's
    // own size is used only later, when panelSheets lays the window out.
    EXPECT_FALSE(main.size);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(main.ident, "MAIN_PANEL");
    ASSERT_EQ(main.gauges.size(), 2u);
    const host::GaugePlacement& asi = main.gauges[0];
    // Only a width is given, so the height stays empty instead of being filled in, which lets the
    // layout derive it from the gauge's face. Library and gauge keep the case they are written in;
    // 15 is the line in the file.
    EXPECT_EQ(std::tuple(asi.library, asi.gauge, asi.x, asi.y, asi.width, asi.height, asi.line),
              std::tuple("VORN_asi", "vorn_ASI", 10, 10, std::optional(100), std::optional<int>(), 15));
    EXPECT_EQ(main.gauges[1].parameters, "engine 1");
    EXPECT_EQ(main.gauges[1].number, 1);

    const host::PanelWindow& radios = config.windows[1];
    EXPECT_EQ(radios.section, "WINDOW01");
    EXPECT_EQ(radios.title, "Radio Stack");
    EXPECT_EQ(radios.size, (std::pair{260, 260}));
    EXPECT_EQ(radios.backgroundColour, (host::Pixel{24, 26, 40, 255}));
    EXPECT_FALSE(radios.visible);
    // Maps each key of the section to its line. The whole map is compared, so an extra key fails
    // as surely as a moved one. The title is absent because it is not a key of this section.
    EXPECT_EQ(radios.keys, (std::map<std::string, int>{{"size_mm", 20},
                                                       {"background_color", 21},
                                                       {"visible", 22},
                                                       {"ident", 23},
                                                       {"gauge00", 24},
                                                       {"gauge01", 25}}));
    const host::GaugePlacement& transponder = radios.gauges[0];
    EXPECT_EQ(std::tuple(transponder.library, transponder.gauge, transponder.x, transponder.y),
              std::tuple("OSKXPND", "oskxpnd", 5, 5));

    const host::PanelWindow& vc = config.vcockpits[0];
    EXPECT_EQ(vc.section, "Vcockpit01");
    EXPECT_EQ(vc.size, (std::pair{512, 512}));
    // Two different measures: gauges are placed in the 512 pixels of the size, while the texture
    // is drawn at 256, so the gauge of width 512 below ends up 256 wide on its sheet.
    EXPECT_EQ(vc.pixelSize, (std::pair{256, 256}));
    EXPECT_EQ(vc.texture, "$VC_Gauges");
    EXPECT_EQ(vc.backgroundColour, (host::Pixel{0, 0, 0, 255}));
    EXPECT_EQ(vc.gauges.at(0).width, 512);
    EXPECT_TRUE(config.duplicates.empty());
}

TEST(PanelConfigReading, TheFirstOfAKeyOrSectionIsReadAndTheOthersKeptAside) {
    const host::PanelConfig config = parsePanelConfig(
        "[Window00]\n"
        "gauge00=a!a, 1, 1\n"
        "GAUGE00=b!b, 2, 2\n"
        "file_1024=big.bmp\n"
        "file=small.bmp\n"
        "[window00]\n"
        "gauge01=c!c, 3, 3\n"
        "[Window Titles]\n"
        "window00=Main; left\n"
        "WINDOW00=Other\n",
        "panel.cfg");
    // [window00] differs from the first header only in case, so it counts as a repeat: it makes no
    // second window, and its gauge01 is not added to the first.
    ASSERT_EQ(config.windows.size(), 1u);
    ASSERT_EQ(config.windows[0].gauges.size(), 1u);
    EXPECT_EQ(config.windows[0].gauges[0].library, "a");
    EXPECT_EQ(config.windows[0].background, "big.bmp");  // the larger picture wherever it is given
    EXPECT_EQ(config.windows[0].title, "Main; left");    // ';' starts a comment only at the start of a line
    // Name, line, first line. Names come out in lower case and a repeated section keeps its
    // brackets. file_1024 and file are different keys, so neither is listed, nor is the gauge01
    // inside the repeated section.
    const std::vector<std::tuple<std::string, int, int>> expected{
        {"gauge00", 3, 2}, {"[window00]", 6, 1}, {"window00", 10, 9}};
    std::vector<std::tuple<std::string, int, int>> duplicates;
    for (const host::Duplicate& d : config.duplicates) duplicates.emplace_back(d.name, d.line, d.firstLine);
    // Comparing vectors checks the order too: repeats are listed as they occur in the text.
    EXPECT_EQ(duplicates, expected);
}

TEST(PanelConfigReading, ParametersSizesAndCommentsAsWritten) {
    const host::PanelConfig config = parsePanelConfig(
        "[Window00]   // the main panel\n"
        "size_mm=640\n"
        "gauge00=a!a, -5, 0, 10, 20, mode=2, bus , 3\n"
        "  ;gauge01=b!b, 0, 0\n"
        "gauge02=c!c,0,0 // a comment after the numbers\n"
        "[Vcockpit07]\n"
        "size_mm=256,128\n"
        "gauge00=d!d, 0, 0\n",
        "panel.cfg");
    const host::PanelWindow& window = config.windows.at(0);
    // A single number in a window's size_mm goes to widthOnly and leaves size empty, as the height
    // is still to be found. In a virtual cockpit the same form is refused, as a case below shows.
    EXPECT_EQ(window.widthOnly, 640);
    EXPECT_FALSE(window.size);
    ASSERT_EQ(window.gauges.size(), 2u);
    EXPECT_EQ(window.gauges[0].x, -5);
    // All that follows the height is one string: its commas and inner spaces stay, and only the
    // space before it is dropped.
    EXPECT_EQ(window.gauges[0].parameters, "mode=2, bus , 3");
    // The number comes from the key, not from the place in the list: with gauge01 commented out,
    // the second gauge read is still number 2.
    EXPECT_EQ(window.gauges[1].number, 2);
    EXPECT_EQ(config.vcockpits.at(0).number, 7);
    EXPECT_EQ(config.vcockpits.at(0).size, (std::pair{256, 128}));
}

struct Refusal {
    std::string text;
    // Looked for anywhere in the message, so a case may leave out the file and line.
    std::string error;
    // Tells a value that is too large from text that is malformed; both throw ConfigError.
    bool beyondLimit;
};

// Numbers run from 0 to count - 1, so 1001 gauges end with gauge1000.
std::string numberedGauges(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "gauge" + std::to_string(i) + "=a!a, 0, 0\n";
    return out;
}

TEST(PanelConfigReading, CountsAndSizesBeyondTheLimitsAreRefusedAtTheirLine) {
    const Refusal cases[] = {
        {"[Window00]\nsize_mm=16385,10\n",
         "panel.cfg:2: size_mm=16385,10: width 16385 is beyond the limit of 16384 pixels", true},
        {"[Window00]\nsize_mm=16384,16384\n",
         "panel.cfg:2: size_mm=16384,16384: 268435456 pixels are beyond the limit of 67108864", true},
        {"[Window00]\ngauge00=a!a, 99999999999999999999, 0\n",
         "panel.cfg:2: gauge00=a!a, 99999999999999999999, 0: x 99999999999999999999 is beyond the limit of 16384 "
         "pixels "
         "either way",
         true},
        {"[Window00]\ngauge00=a!a, 0, 0, 4294967297\n", "width 4294967297 is beyond the limit of 16384 pixels", true},
        {"[Window1000]\n", "panel.cfg:1: [Window1000]: number 1000 is beyond 999", true},
        {"[Window00]\ngauge1000=a!a, 0, 0\n", "panel.cfg:2: gauge1000: number 1000 is beyond 999", true},
        {"[Window00]\n" + numberedGauges(1001), "panel.cfg:1002: gauge1000: more than 1000 gauges in all", true},
        {"[Window00]\n" + numberedGauges(600) + "[Window01]\n" + numberedGauges(401),
         "panel.cfg:1003: gauge400: more than 1000 gauges in all", true},
        {"[Window00]\ngauge00=a!a, 0, 0, 0\n", "panel.cfg:2: gauge00=a!a, 0, 0, 0: width must be above 0", false},
        {"[Window00]\nbackground_color=1,2\n",
         "panel.cfg:2: background_color=1,2: want red, green, blue, each 0 to 255", false},
        {"[Vcockpit01]\nsize_mm=512\n", "panel.cfg:2: size_mm=512: want width, height", false},
        {"[Window00]\nsize_mm=300,tall\n", "panel.cfg:2: size_mm=300,tall: height 'tall' is not a whole number", false},
        {"[Window00]\ngauge00=a!a, 1\n",
         "panel.cfg:2: gauge00=a!a, 1: want <library>!<gauge>, x, y[, width[, height[, parameters]]]", false},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        try {
            parsePanelConfig(c.text, "panel.cfg");
            // Reached only when the text was read; every case expects an error, so this comparison
            // then fails.
            EXPECT_EQ(c.error, "");
        } catch (const ConfigError& error) {
            // An empty text is found in any message, so without this check a case lacking its
            // error would pass.
            EXPECT_NE(c.error, "");
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            EXPECT_EQ(error.beyondLimit, c.beyondLimit);
        }
    }
}

TEST(PanelConfigReading, MoreSectionsThanTheLimitAreRefused) {
    std::string text;
    for (std::size_t i = 0; i <= host::kMaxWindows; ++i) text += "[Window" + std::to_string(i) + "]\ngauge00=a!a,0,0\n";
    try {
        parsePanelConfig(text, "panel.cfg");
        FAIL() << "read";
    } catch (const ConfigError& error) {
        EXPECT_STREQ(error.what(), "panel.cfg:129: [Window64]: more than 64 such sections");
        EXPECT_TRUE(error.beyondLimit);
        EXPECT_EQ(error.line, 129);
    }
}

}  // namespace
