// The sheets a configuration draws on: each window at its design size with its
// background (pure black transparent, showing the sheet's colour) and gauges
// in its pixels, each virtual cockpit as its texture; the sheets in one
// picture under their titles; a window found by the name a user gives it.
#include <gtest/gtest.h>

#include "host/drawing/label.h"
#include "host/panel/backgrounds.h"
#include "host/panel/panel.h"
#include "host/panel/sheets.h"
#include "host/reader/text.h"

namespace {

namespace fs = std::filesystem;
using host::FaceSize;
using host::Pixel;

const fs::path kAircraft = fs::path(FIXTURE_SOURCE_DIR) / "aircraft" / "panel" / "panel.cfg";

// The faces of the fixture aircraft's libraries, by lower-case name.
std::optional<FaceSize> fixtureFace(const host::GaugePlacement& g) {
    // Width and height by lower-case name. They stand in for measuring the libraries, so these
    // tests lay sheets out without loading a gauge.
    const std::map<std::string, FaceSize> faces{{"vorn_asi", {256, 256}},
                                                {"vorn_rpm_1", {256, 256}},
                                                {"oskxpnd", {249, 141}},
                                                {"qelt_bat_mstr", {80, 135}},
                                                {"vorn_mp_1", {256, 256}}};
    // The configuration keeps the library's case, such as "VORN_asi", so the name is lowered
    // before the search. A library not listed gives no size, and the layout falls back on
    // kUnknownFaceSide.
    const auto found = faces.find(host::lowered(g.library));
    return found != faces.end() ? std::optional(found->second) : std::nullopt;
}

// Plain tuples of x, y, width and height, in the order of the sheet's gauges, which can be
// compared in one go.
std::vector<std::tuple<int, int, int, int>> boxes(const host::Sheet& sheet) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const host::SheetGauge& g : sheet.gauges) out.emplace_back(g.x, g.y, g.width, g.height);
    return out;
}

TEST(Sheets, TheFixtureAircraftsWindowsAndTexture) {
    const host::PanelConfig config = host::readPanelConfig(kAircraft);
    const host::Backgrounds backgrounds = host::readBackgrounds(config);
    EXPECT_TRUE(backgrounds.problems.empty());
    const std::vector<host::Sheet> sheets = host::panelSheets(config, fixtureFace, backgrounds.bySection);
    // The two windows come first, then the virtual cockpit.
    ASSERT_EQ(sheets.size(), 3u);

    // The main panel at its bitmap's size; the bitmap under the gauges, the
    // panel colour where it is pure black, its near-black drawn.
    const host::Sheet& main = sheets[0];
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(std::pair(main.background.width, main.background.height), std::pair(240, 120));
    EXPECT_EQ(boxes(main), (std::vector<std::tuple<int, int, int, int>>{{10, 10, 100, 100}, {130, 10, 100, 100}}));
    // The sheet's background holds no gauges, so a point inside a gauge's box still shows the
    // bitmap.
    EXPECT_EQ(main.background.at(60, 60), (Pixel{70, 74, 78, 255}));  // under the first gauge
    EXPECT_EQ(main.background.at(0, 0), host::kPanelColour);          // a corner cut away
    EXPECT_EQ(main.background.at(120, 115), host::kPanelColour);      // the notch between the gauges
    // One step from black in each channel is enough to be drawn; only exactly 0, 0, 0 lets the
    // panel colour through.
    EXPECT_EQ(main.background.at(0, 60), (Pixel{1, 1, 1, 255}));
    EXPECT_FALSE(main.sizedByGauges);

    const host::Sheet& radios = sheets[1];
    EXPECT_EQ(radios.title, "Radio Stack");
    EXPECT_EQ(std::pair(radios.background.width, radios.background.height), std::pair(260, 260));
    EXPECT_EQ(radios.background.at(259, 259), (Pixel{24, 26, 40, 255}));
    // The second gauge has a width of 60 and a face of 80 x 135, so its height is 60 * 135 / 80 =
    // 101.25, rounded to 101.
    EXPECT_EQ(boxes(radios), (std::vector<std::tuple<int, int, int, int>>{{5, 5, 249, 141}, {5, 150, 60, 101}}));

    // Placed in size_mm's 512 pixels, drawn on a texture of 256.
    const host::Sheet& vc = sheets[2];
    EXPECT_EQ(vc.title, "$VC_Gauges");
    EXPECT_EQ(std::pair(vc.background.width, vc.background.height), std::pair(256, 256));
    // Black given as the background colour is painted as it is; only black in a bitmap gives way
    // to the colour beneath.
    EXPECT_EQ(vc.background.at(128, 128), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(boxes(vc), (std::vector<std::tuple<int, int, int, int>>{{0, 0, 256, 256}}));
}

struct SizeCase {
    std::string name;
    std::string section;  // the window, with a 4 x 2 background "bg" where file=bg is given
    std::pair<int, int> size;
    std::tuple<int, int, int, int> gauge;  // the first gauge's box
    bool sizedByGauges;
};

TEST(Sheets, AWindowsSizeAndItsGaugesPlaces) {
    // Worked sizes: a width of 40 on the 80 x 135 face gives a height of 67.5, rounded up to 68;
    // size_mm=40 with the 4 x 2 background gives 40 * 2 / 4 = 20. The box around the gauges
    // reaches 10 + 256 = 266 across and 300 + 50 = 350 down, measured from the window's origin and
    // not from the first gauge. A size given by size_mm or a bitmap does not grow for a gauge that
    // reaches past it.
    const SizeCase cases[] = {
        {"size_mm", "size_mm=300,200\ngauge00=vorn_ASI!vorn_ASI, 10, 20\n", {300, 200}, {10, 20, 256, 256}, false},
        {"width alone keeps the face's proportions",
         "size_mm=300,200\ngauge00=qelt_bat_mstr!qelt_bat_mstr,0,0,40\n",
         {300, 200},
         {0, 0, 40, 68},
         false},
        {"the background's size", "file=bg\ngauge00=vorn_ASI!vorn_ASI, 0, 0, 2, 1\n", {4, 2}, {0, 0, 2, 1}, false},
        {"size_mm's width, the background's proportions",
         "file=bg\nsize_mm=40\ngauge00=vorn_ASI!vorn_ASI, 0, 0\n",
         {40, 20},
         {0, 0, 256, 256},
         false},
        {"the box around the gauges",
         "gauge00=vorn_ASI!vorn_ASI, 10, 0\ngauge01=vorn_ASI!vorn_ASI, 0, 300, 50\n",
         {266, 350},
         {10, 0, 256, 256},
         true},
        {"a library not read",
         "size_mm=300,200\ngauge00=missing!missing, 5, 5\n",
         {300, 200},
         {5, 5, host::kUnknownFaceSide, host::kUnknownFaceSide},
         false},
    };
    // Backgrounds are keyed by section name, not by file name.
    const std::map<std::string, host::Image> backgrounds{{"Window00", host::Image(4, 2, Pixel{9, 9, 9, 255})}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const host::PanelConfig config = host::parsePanelConfig("[Window00]\n" + c.section, "panel.cfg");
        // The picture is passed only when the section names a file; otherwise the cases without
        // one would have a bitmap to take their size from.
        const std::map<std::string, host::Image> given =
            config.windows[0].background.empty() ? std::map<std::string, host::Image>{} : backgrounds;
        const host::Sheet sheet = host::panelSheets(config, fixtureFace, given).at(0);
        EXPECT_EQ(std::pair(sheet.background.width, sheet.background.height), c.size);
        EXPECT_EQ(boxes(sheet).at(0), c.gauge);
        EXPECT_EQ(sheet.sizedByGauges, c.sizedByGauges);
    }
}

// A background of another size than the window's is drawn at the window's.
TEST(Sheets, ABackgroundIsStretchedToTheDesignSize) {
    // One red pixel and one black, stretched to 4 x 2: each covers two columns and both rows. The
    // checks read the second row, so a stretch in width alone would fail.
    host::Image bitmap(2, 1, Pixel{200, 0, 0, 255});
    bitmap.at(1, 0) = host::kBlack;
    const host::PanelConfig config =
        host::parsePanelConfig("[Window00]\nfile=bg\nsize_mm=4,2\ngauge00=a!a, 0, 0, 1, 1\n", "panel.cfg");
    const host::Sheet sheet = host::panelSheets(config, fixtureFace, {{"Window00", bitmap}}).at(0);
    EXPECT_EQ(sheet.background.at(0, 1), (Pixel{200, 0, 0, 255}));
    EXPECT_EQ(sheet.background.at(3, 1), host::kPanelColour);
}

TEST(Sheets, SizesFoundFromGaugesOrBitmapsAreHeldToTheLimits) {
    // Every number here is within the limits on its own, so parsing succeeds and only the layout
    // can refuse: 16000 + 8000 makes 24000 a side.
    const host::PanelConfig config = host::parsePanelConfig(
        "[Window00]\ngauge00=a!a, 16000, 16000, 8000, 8000\n[Window01]\nfile=bg\nsize_mm=16000\ngauge00=a!a,0,0\n",
        "panel.cfg");
    try {
        host::panelSheets(config, fixtureFace, {});
        FAIL() << "laid out";
    } catch (const host::ConfigError& error) {
        // The size comes from no single key, so the error points at the section's header.
        EXPECT_STREQ(error.what(),
                     "panel.cfg:1: [Window00]: its size from the box around its gauges, 24000 x 24000, "
                     "is beyond the limit of 16384 pixels a side and 67108864 in all");
        EXPECT_TRUE(error.beyondLimit);
    }
    // The first window would throw before the second is judged, so it is taken out. The second is
    // then 16000 wide with a bitmap of 1 x 100, which makes it 1600000 high.
    host::PanelConfig tall = config;
    tall.windows.erase(tall.windows.begin());
    EXPECT_THROW(host::panelSheets(tall, fixtureFace, {{"Window01", host::Image(1, 100)}}), host::ConfigError);
}

TEST(Sheets, OnePictureEachSheetUnderItsTitle) {
    const host::PanelConfig config = host::readPanelConfig(kAircraft);
    const std::vector<host::Sheet> sheets =
        host::panelSheets(config, fixtureFace, host::readBackgrounds(config).bySection);
    std::vector<host::Image> drawn;
    for (const host::Sheet& sheet : sheets) drawn.push_back(sheet.background);
    // This pixel differs from the sheet's own background, so the comparison below fails if
    // drawSheets copies the backgrounds instead of the pictures handed to it.
    drawn[1].at(7, 3) = Pixel{255, 0, 255, 255};  // a gauge's pixel, say

    const host::SheetLayout layout = host::layOutSheets(sheets);
    const host::Image picture = host::drawSheets(sheets, drawn);
    ASSERT_EQ(layout.origins.size(), 3u);
    EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(layout.width, layout.height));
    // The widest of 240, 260 and 256: the sheets are stacked, not set side by side.
    EXPECT_EQ(layout.width, 260);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        SCOPED_TRACE(sheets[i].title);
        // The origin is the sheet's own top left corner; its title lies in the 12 pixels above.
        const auto [left, top] = layout.origins[i];
        // Every pixel of the sheet where the layout says.
        for (int y = 0; y < drawn[i].height; ++y)
            for (int x = 0; x < drawn[i].width; ++x)
                ASSERT_EQ(picture.at(left + x, top + y), drawn[i].at(x, y)) << x << ", " << y;
        // Its title in the band above it: the label's ink, and nothing of the sheet.
        const int titleWidth = host::labelWidth({sheets[i].title});
        // Counts pixels of exactly the label's colour. More than five for each character are
        // wanted, so over 50 for "Main Panel"; a band left blank or only partly lettered falls
        // short.
        int ink = 0;
        for (int y = top - 12; y < top; ++y)
            for (int x = left; x < left + titleWidth; ++x) ink += picture.at(x, y) == Pixel{236, 236, 230, 255};
        EXPECT_GT(ink, 5 * int(sheets[i].title.size()));
        if (i > 0) {
            // The title band starts no higher than the bottom of the sheet before, so a title
            // cannot cover that sheet's last rows.
            EXPECT_GE(top - 12, layout.origins[i - 1].second + drawn[i - 1].height);
        }
    }
}

TEST(Sheets, AWindowByTitleIdentOrSectionATextureByName) {
    const host::PanelConfig config = host::readPanelConfig(kAircraft);
    // The name asked for, in any case, and the section it finds, spelled as the file has it.
    const std::pair<const char*, const char*> cases[] = {
        {"main panel", "Window00"},   {"RADIO_STACK", "WINDOW01"},  {"window01", "WINDOW01"},
        {"$vc_gauges", "Vcockpit01"}, {"VCOCKPIT01", "Vcockpit01"},
    };
    for (const auto& [name, section] : cases) EXPECT_EQ(host::windowNamed(config, name).section, section) << name;
    try {
        host::windowNamed(config, "Radio Stak");
        FAIL() << "found";
    } catch (const host::ConfigError& error) {
        // The suggestions name both the title and the ident of the window meant, as written in the
        // file. The message starts with the path alone, as no line is at fault.
        EXPECT_EQ(std::string(error.what()),
                  kAircraft.string() + ": no window named 'Radio Stak' (did you mean Radio Stack or RADIO_STACK?)");
    }
    EXPECT_THROW(host::windowNamed(config, "overhead"), host::ConfigError);
}

}  // namespace
