// Gauges placed anew in a panel.cfg as its author wrote it (a fixture full of
// comments and odd spacing, with LF and CRLF endings): a moved or resized gauge
// changes only the numbers that changed, a removed or added one renumbers only
// its section's keys, every other byte stays; what would not read back as
// placed is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/panel/config_edit.h"

namespace {

namespace fs = std::filesystem;
using host::GaugePlacement;
using host::PanelConfig;

// Exercises host::placeGauges, which takes the original text, its parsed form and an edited copy
// of that, and returns the new text. An Edit holds the three: a test changes the edited copy, then
// compares placed() with the original text after withLines has swapped in the expected lines. The
// parameterised tests do this on the fixture file with both line endings, while the edge cases use
// short inline texts, and host::placedAt is also tested by itself. fixture reads in binary mode so
// that no ending is translated, and its CRLF form relies on the stored file having bare LF
// endings.
std::string fixture(bool crlf) {
    std::ifstream in(fs::path(FIXTURE_SOURCE_DIR) / "editing" / "panel.cfg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    if (!crlf) return out;
    std::string converted;
    for (const char c : out) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

// The text with each of these lines written over, each found exactly once.
std::string withLines(std::string text, const std::vector<std::pair<std::string, std::string>>& lines) {
    // The pairs are applied in turn to text already changed by the earlier ones, so a replacement
    // must not create a second match for a later pair. A line that is not found also makes replace
    // throw std::out_of_range, which ends the test.
    for (const auto& [was, now] : lines) {
        const std::size_t at = text.find(was);
        EXPECT_NE(at, std::string::npos) << was;
        EXPECT_EQ(text.find(was, at + 1), std::string::npos) << was;
        text.replace(at, was.size(), now);
    }
    return text;
}

// The order of the members matters: read is parsed from text and edited is copied from read, and
// members are initialised in the order they are declared. Tests give the text alone and let the
// other two follow.
struct Edit {
    std::string text;
    PanelConfig read = host::parsePanelConfig(text, "panel.cfg");
    PanelConfig edited = read;

    // The index is the window's position in the parsed list, not the number in its section name.
    std::vector<GaugePlacement>& window(std::size_t i) { return edited.windows.at(i).gauges; }
    // Changes neither text nor read, so it can be called again after further edits, and each
    // result is worked out from the original text.
    std::string placed() const { return host::placeGauges(text, read, edited); }
};

// The parameter is true for CRLF endings and false for LF.
class PlacingGaugesAnew : public testing::TestWithParam<bool> {
protected:
    std::string eol() const { return GetParam() ? "\r\n" : "\n"; }
    // GoogleTest builds a new fixture object for each test, so edits made in one do not reach
    // another.
    Edit edit{fixture(GetParam())};
};

// The lambda names the variants by their ending, where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Endings, PlacingGaugesAnew, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CRLF" : "LF"; });

TEST_P(PlacingGaugesAnew, NothingPlacedAnewIsTheTextAsItWas) { EXPECT_EQ(edit.placed(), edit.text); }

TEST_P(PlacingGaugesAnew, AMovedOrResizedGaugeChangesOnlyTheNumbersThatChanged) {
    // The face sizes decide whether a height has to be written: it can be left out when it follows
    // from the width and the face.
    const host::FaceSize face{256, 256}, warning{156, 112};
    auto& engines = edit.window(0);
    engines[0] = host::placedAt(engines[0], {25, 10, 150, 150}, face);
    // The line gives a width alone. For a square face a width of 200 implies a height of 200, so
    // no height is added.
    engines[1] = host::placedAt(engines[1], {170, 40, 200, 200}, face);  // in proportion: the width alone
    engines[2] = host::placedAt(engines[2], {330, 10, 180, 150}, face);
    // At 200 wide this face would be about 144 high (200 * 112 / 156), not 100, so both numbers
    // have to be written.
    engines[3] = host::placedAt(engines[3], {480, 20, 200, 100}, warning);  // a size where it had none
    auto& switches = edit.window(1);
    // A width of 60 on an 80 x 135 face implies a height of about 101, so the 90 has to be written
    // after it.
    switches[1] = host::placedAt(switches[1], {80, 12, 60, 90}, host::FaceSize{80, 135});  // a height after a width

    // The odd spacing, the tab, the trailing comments and the needle=white parameter stand
    // unchanged in the expected lines: a number is replaced where it stands, and a new one goes in
    // right after the last number.
    EXPECT_EQ(edit.placed(),
              withLines(edit.text,
                        {{"gauge00=vorn_RPM_1!vorn_RPM_1,   10,  10, 150, 150    // engine 1 speed",
                          "gauge00=vorn_RPM_1!vorn_RPM_1,   25,  10, 150, 150    // engine 1 speed"},
                         {"\tgauge01 = vorn_MP_1!vorn_MP_1 ,170,10,150      // width alone",
                          "\tgauge01 = vorn_MP_1!vorn_MP_1 ,170,40,200      // width alone"},
                         {"Gauge02=vorn_ASI!vorn_ASI, 330 , 10, 150, 150, needle=white",
                          "Gauge02=vorn_ASI!vorn_ASI, 330 , 10, 180, 150, needle=white"},
                         {"gauge03=vorn_boom_warning!vorn_boom_warning,490,20" + eol(),
                          "gauge03=vorn_boom_warning!vorn_boom_warning,480,20,200,100" + eol()},
                         {"gauge02=qelt_avi_mstr!qelt_avi_mstr,  80, 10, 60",
                          "gauge02=qelt_avi_mstr!qelt_avi_mstr,  80, 12, 60, 90"}}));
}

TEST_P(PlacingGaugesAnew, RemovedAndAddedGaugesRenumberTheirSectionAlone) {
    auto& engines = edit.window(0);
    // The gauges after the erased one move down by one: gauge02 becomes gauge01 and gauge03
    // becomes gauge02, each key keeping its own capitals.
    engines.erase(engines.begin() + 1);
    edit.window(1).push_back({.library = "vorn_RPM_2", .gauge = "vorn_RPM_2", .x = 200, .y = 10, .width = 90,
                              .height = 90});
    // Virtual cockpit sections are held in a list apart from the windows. With no width or height
    // given, the new line ends after y.
    edit.edited.vcockpits[0].gauges.push_back({.library = "vorn_MP_2", .gauge = "vorn_MP_2", .x = 256, .y = 0});

    const std::string placed = edit.placed();
    // The removed line goes together with its comment and its line ending, which is why the ending
    // is part of the text to replace. Without it an empty line would be left.
    EXPECT_EQ(placed,
              withLines(edit.text,
                        {{"\tgauge01 = vorn_MP_1!vorn_MP_1 ,170,10,150      // width alone: the height follows the face" +
                              eol(),
                          ""},
                         {"Gauge02=vorn_ASI", "Gauge01=vorn_ASI"},
                         {"gauge03=vorn_boom_warning", "gauge02=vorn_boom_warning"},
                         // The switches are numbered from 1: so they stay.
                         {"spring-loaded" + eol(),
                          "spring-loaded" + eol() + "gauge04=vorn_RPM_2!vorn_RPM_2, 200, 10, 90, 90" + eol()},
                         {"512, 512" + eol(), "512, 512" + eol() + "gauge01=vorn_MP_2!vorn_MP_2, 256, 0" + eol()}}));
    // Reading the result back shows that the new keys parse as intended: numbers without clashes,
    // and the added switch as number 4, after 1 to 3.
    const PanelConfig back = host::parsePanelConfig(placed, "panel.cfg");
    EXPECT_EQ(back.windows[0].gauges.size(), 3u);
    EXPECT_EQ(back.windows[1].gauges.back().number, 4);
    EXPECT_TRUE(back.duplicates.empty());
}

TEST(PlacingGaugesAnewAtTheEdges, NewLinesFollowTheLastKeyOrTheHeaderAndTheTextsLastLine) {
    const GaugePlacement added{.library = "a", .gauge = "a", .x = 1, .y = 2, .width = 3, .height = 4};
    struct Case {
        std::string text, placed;
    };
    // In the first text the new line goes after size_mm, ahead of the note and the blank line, and
    // takes the CRLF ending of its surroundings. In the second the header is the last line and has
    // no ending: one is put before the new line, and the text still ends without one.
    const Case cases[] = {
        {"[Window00]\r\nsize_mm=10,10\r\n// note\r\n\r\n[Window01]\r\ngauge00=b!b, 0, 0",
         "[Window00]\r\nsize_mm=10,10\r\ngauge00=a!a, 1, 2, 3, 4\r\n// note\r\n\r\n[Window01]\r\ngauge00=b!b, 0, 0"},
        {"[Window01]\ngauge00=b!b, 0, 0\n[Window00]", "[Window01]\ngauge00=b!b, 0, 0\n[Window00]\ngauge00=a!a, 1, 2, 3, 4"},
    };
    for (const Case& c : cases) {
        Edit edit{c.text};
        // The second text lists Window01 first, so the window is picked by its section name and
        // not by its position.
        auto& empty = edit.edited.windows.at(0).section == "Window00" ? edit.window(0) : edit.window(1);
        empty.push_back(added);
        EXPECT_EQ(edit.placed(), c.placed);
    }
    Edit last{"[Window00]\ngauge00=b!b, 0, 0\ngauge01=c!c, 5, 5"};
    last.window(0).push_back(added);
    EXPECT_EQ(last.placed(), "[Window00]\ngauge00=b!b, 0, 0\ngauge01=c!c, 5, 5\ngauge02=a!a, 1, 2, 3, 4");
    // Takes c!c out while the added gauge stays, so that one now gets number 1 instead of 2.
    last.window(0).erase(last.window(0).begin() + 1, last.window(0).begin() + 2);
    EXPECT_EQ(last.placed(), "[Window00]\ngauge00=b!b, 0, 0\ngauge01=a!a, 1, 2, 3, 4\n");
}

TEST(PlacingGaugesAnewAtTheEdges, WhatWouldNotReadBackAsPlacedIsRefused) {
    // Renumbered, the second gauge01, which the simulator skips, would be read.
    Edit twice{"[Window00]\ngauge00=a!a, 0, 0\ngauge01=b!b, 10, 0\ngauge01=c!c, 20, 0\ngauge02=d!d, 30, 0\n"};
    // With a!a gone, b!b would become gauge00 and d!d gauge01. The skipped gauge01=c!c stands
    // before d!d, so it would be the first gauge01 and be read in its place.
    twice.window(0).erase(twice.window(0).begin());
    EXPECT_THROW(twice.placed(), host::ConfigError);

    // A comma ends a field, an exclamation mark parts library from gauge, two slashes start a
    // comment and a newline ends the line, so such names would be read back as something else. A
    // leading space and the non-ASCII bytes are refused as well.
    for (const std::string name : {"a,b", "a!b", "a//b", "a\nb", " a", "\xe9t\xe9"}) {
        Edit named{"[Window00]\ngauge00=a!a, 0, 0\n"};
        named.window(0).push_back({.library = name, .gauge = "a", .x = 0, .y = 0});
        EXPECT_THROW(named.placed(), host::ConfigError) << name;
        // writableName gives the same verdict without an edit, so a name can be tested before it
        // is placed.
        EXPECT_FALSE(host::writableName(name)) << name;
    }
    // Spaces inside a name, underscores and dots are allowed.
    EXPECT_TRUE(host::writableName("Vorn ASI_2.0"));

    Edit emptied{"[Window00]\ngauge00=a!a, 0, 0\n"};
    emptied.window(0).clear();
    EXPECT_THROW(emptied.placed(), host::ConfigError);  // a panel places at least one gauge
}

TEST(PlacedAt, TheFieldsALineGivesStayGiven) {
    const host::FaceSize face{200, 100};
    const GaugePlacement bare{.library = "a", .gauge = "a", .x = 0, .y = 0};
    // Puts the four numbers into a tuple, so that one comparison covers them and tells an absent
    // size from a given one.
    const auto fields = [](const GaugePlacement& g) { return std::tuple(g.x, g.y, g.width, g.height); };
    using Fields = std::tuple<int, int, std::optional<int>, std::optional<int>>;
    const std::optional<int> none;
    // The size equals the face's, so the line needs neither number.
    EXPECT_EQ(fields(host::placedAt(bare, {5, 6, 200, 100}, face)), (Fields{5, 6, none, none}));
    // Half the face's width implies half its height, 100 * 100 / 200 = 50, so the width is enough.
    // The next case asks for 60 and needs both.
    EXPECT_EQ(fields(host::placedAt(bare, {5, 6, 100, 50}, face)), (Fields{5, 6, 100, none}));
    EXPECT_EQ(fields(host::placedAt(bare, {5, 6, 100, 60}, face)), (Fields{5, 6, 100, 60}));
    GaugePlacement sized = bare;
    sized.width = 200;
    sized.height = 100;
    // The height of 50 would follow from the width here too, but this line already gave a height,
    // so it keeps one.
    EXPECT_EQ(fields(host::placedAt(sized, {0, 0, 100, 50}, face)), (Fields{0, 0, 100, 50}));
    GaugePlacement wide = bare;
    wide.width = 100;
    EXPECT_EQ(fields(host::placedAt(wide, {0, 0, 100, 50}, face)), (Fields{0, 0, 100, none}));
    // A face that could not be read: the workbench's stand-in size.
    EXPECT_EQ(fields(host::placedAt(bare, {0, 0, 64, 64}, std::nullopt)), (Fields{0, 0, none, none}));
}

}  // namespace
