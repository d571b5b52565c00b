// An author's aircraft folder drawn as the simulator would show it: libraries
// found beside panel.cfg and in gauges/ whatever their case, each window and
// the virtual cockpit a sheet under its title, the window's background under
// its gauges with its pure black transparent; and a library that cannot be
// read framed in red while the rest is drawn and run.
#include <fstream>

#include <gtest/gtest.h>

#include "host/panel/panel.h"
#include "support.h"
#include "tests/aircraft_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::Panel;
using host::Pixel;

const Pixel kTitleInk{236, 236, 230, 255};
const Pixel kStoppedFrame{220, 40, 30, 255};

const Panel::SheetPlace& sheetNamed(const std::vector<Panel::SheetPlace>& sheets, const std::string& section) {
    for (const Panel::SheetPlace& place : sheets)
        if (place.sheet->section == section) return place;
    throw std::logic_error("no sheet " + section);
}

TEST(Aircraft, EachWindowAndTheCockpitTextureIsDrawnUnderItsTitle) {
    const test::AircraftFixture aircraft;
    Panel panel(host::readPanelConfig(aircraft.config()), {});
    EXPECT_TRUE(panel.problems().empty()) << panel.problems().front();
    const host::Image& picture = panel.picture();
    const std::vector<Panel::SheetPlace> sheets = panel.sheets();
    ASSERT_EQ(sheets.size(), 3u);

    for (const Panel::SheetPlace& place : sheets) {
        SCOPED_TRACE(place.sheet->title);
        int ink = 0;  // the title, in the band above the sheet
        for (int y = place.y - 12; y < place.y; ++y)
            for (int x = place.x; x < place.x + 60; ++x) ink += picture.at(x, y) == kTitleInk;
        EXPECT_GT(ink, 30);
    }

    // The main panel: its bitmap where no gauge is, the panel colour where the bitmap is pure black, and the
    // gauges over the bitmap at their places (the airspeed indicator's face at its centre, not the bitmap).
    const Panel::SheetPlace& main = sheetNamed(sheets, "Window00");
    EXPECT_EQ(picture.at(main.x + 120, main.y + 60), main.sheet->background.at(120, 60));
    EXPECT_EQ(picture.at(main.x + 0, main.y + 0), host::kPanelColour);
    const host::PlacedGauge& airspeed = panel.gauges()[0];
    EXPECT_EQ(std::tuple(airspeed.x, airspeed.y, airspeed.width, airspeed.height),
              std::tuple(main.x + 10, main.y + 10, 100, 100));
    EXPECT_NE(picture.at(airspeed.x + 50, airspeed.y + 20), main.sheet->background.at(60, 30));

    // The radio stack at its size_mm in its own colour; the texture with its gauge filling it.
    const Panel::SheetPlace& radios = sheetNamed(sheets, "WINDOW01");
    EXPECT_EQ(picture.at(radios.x + 259, radios.y + 259), (Pixel{24, 26, 40, 255}));
    const Panel::SheetPlace& texture = sheetNamed(sheets, "Vcockpit01");
    const host::PlacedGauge& manifold = panel.gauges().back();
    EXPECT_EQ(std::tuple(manifold.x, manifold.y, manifold.width, manifold.height),
              std::tuple(texture.x, texture.y, 256, 256));

    // Clicks reach the gauges where their sheets place them: the battery master, a .dll beside panel.cfg.
    const host::PlacedGauge& battery = panel.gauges()[3];
    EXPECT_EQ(battery.file.filename(), "qelt_bat_mstr.dll");
    EXPECT_FALSE(panel.click(battery.x + battery.width / 2, battery.y + battery.height / 2).changes.empty());
}

TEST(Aircraft, OneWindowAloneByItsIdent) {
    const test::AircraftFixture aircraft;
    const host::PanelConfig config = host::readPanelConfig(aircraft.config());
    Panel panel(host::onlySection(config, "radio_stack"), {});
    ASSERT_EQ(panel.sheets().size(), 1u);
    EXPECT_EQ(panel.sheets().front().sheet->title, "Radio Stack");
    EXPECT_EQ(panel.gauges().size(), 2u);
}

TEST(Aircraft, ALibraryThatCannotBeReadIsFramedAndTheRestRuns) {
    const test::AircraftFixture aircraft;
    // The RPM gauge's library cut short, as a failed copy leaves it.
    const fs::path rpm = aircraft.panel() / "vorn_RPM_1.gau";
    fs::resize_file(rpm, fs::file_size(rpm) / 2);
    Panel panel(host::readPanelConfig(aircraft.config()), {});
    const std::vector<std::string> problems = panel.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with(aircraft.config().string() + ":16: ")) << problems[0];
    EXPECT_NE(problems[0].find("vorn_RPM_1.gau"), std::string::npos) << problems[0];
    const host::Image& picture = panel.picture();
    const host::PlacedGauge& broken = panel.gauges()[1];
    EXPECT_FALSE(broken.running());
    EXPECT_EQ(picture.at(broken.x, broken.y + broken.height / 2), kStoppedFrame);
    const host::PlacedGauge& airspeed = panel.gauges()[0];
    EXPECT_TRUE(airspeed.running());
    panel.variables().set(61, 150);
    const host::Image before = panel.draw();
    EXPECT_NE(panel.picture(), before);  // the airspeed needle still moves
}

}  // namespace
