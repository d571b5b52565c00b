// Panels: gauges placed by a panel.cfg share one set of variables and one
// simulation, so a switch on one gauge moves another; gauges are drawn and
// clicked where and at the size the configuration places them; and a gauge
// that cannot run is reported while the rest of the panel goes on.
#include <fstream>

#include <gtest/gtest.h>

#include "host/panel/area_overlay.h"
#include "host/panel/click_report.h"
#include "host/panel/panel.h"
#include "host/panel/panel_layout.h"
#include "host/panel/scenario.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using host::Panel;

// The sample panel of every shipped gauge, as the bundle's panel.cfg places them.
host::PanelConfig samplePanel() {
    std::vector<host::GaugeSize> sizes;
    for (const fs::path& file : host::gaugeFiles({GAUGE_DIR})) sizes.push_back(host::measureGauge(file));
    return host::sampleConfig(sizes);
}

host::PlacedGauge& placed(Panel& panel, const std::string& name) {
    for (host::PlacedGauge& g : panel.gauges())
        if (g.name == name) return g;
    throw std::logic_error("no gauge " + name);
}

// The middle of one of a gauge's click areas, in panel pixels.
std::pair<int, int> areaOf(Panel& panel, const std::string& gauge, std::size_t index) {
    host::PlacedGauge& g = placed(panel, gauge);
    const host::AreaBox area = host::discoverAreaEvents(panel, g).at(index).box;
    return {int(g.x + area.x + area.width / 2), int(g.y + area.y + area.height / 2)};
}

double needleValue(Panel& panel, const std::string& gauge) { return placed(panel, gauge).scene.layers.back().value; }

TEST(SharedSimulation, TheCowlFlapSwitchMovesTheCowlFlapDialOnceTheBatteryIsOn) {
    Panel panel(samplePanel(), {GAUGE_DIR});
    ASSERT_TRUE(panel.problems().empty());
    const auto [openX, openY] = areaOf(panel, "vorn_cowl_flap_switch", 0);

    // Cold and dark: the flap motor has no power.
    const host::ClickResult unpowered = panel.click(openX, openY);
    EXPECT_EQ(unpowered.notes, std::vector<std::string>{"cowlflaps.open: no answer, the battery master is off"});
    panel.advance(2 * host::kTicksPerSecond);
    EXPECT_EQ(needleValue(panel, "vorn_cowl_flap_pos"), 0.0);

    const auto [batteryX, batteryY] = areaOf(panel, "qelt_bat_mstr", 0);
    panel.click(batteryX, batteryY);
    panel.click(openX, openY);
    panel.advance(2 * host::kTicksPerSecond);
    // A quarter of the travel a second: half open after two seconds, shown on the other gauge.
    EXPECT_NEAR(panel.variables().get(362), 0.5, 1e-9);
    EXPECT_NEAR(needleValue(panel, "vorn_cowl_flap_pos"), 0.5, 1e-9);
}

TEST(SharedSimulation, TheBoomSwitchLightsTheBoomWarning) {
    Panel panel(samplePanel(), {GAUGE_DIR});
    const auto [x, y] = areaOf(panel, "vorn_refuel_boom", 0);
    const host::ClickResult click = panel.click(x, y);
    ASSERT_EQ(click.changes.size(), 1u);
    EXPECT_EQ(click.changes[0].token, 869u);
    panel.tick();
    EXPECT_EQ(host::shownStates(placed(panel, "vorn_boom_warning")).at(1), "frame 1");  // EXTENDED lit
}

TEST(SharedSimulation, TheRadiosTuneOnlyWithTheAvionicsMasterOn) {
    Panel panel(samplePanel(), {GAUGE_DIR});
    const auto [knobX, knobY] = areaOf(panel, "oskxpnd", 0);
    const auto [batteryX, batteryY] = areaOf(panel, "qelt_bat_mstr", 0);
    const auto [avionicsX, avionicsY] = areaOf(panel, "qelt_avi_mstr", 0);
    panel.click(batteryX, batteryY);
    EXPECT_TRUE(panel.click(knobX, knobY).changes.empty());
    panel.click(avionicsX, avionicsY);
    const host::ClickResult tuned = panel.click(knobX, knobY);
    ASSERT_EQ(tuned.changes.size(), 1u);
    EXPECT_EQ(tuned.changes[0].after, double(0x1000));
}

// The acceptance scenario: one panel picture, two seconds after opening the cowl flaps.
TEST(SharedSimulation, AScenarioOnTheSamplePanelDrawsTheDialMovedByTheDocumentedRate) {
    Panel panel(samplePanel(), {GAUGE_DIR});
    const auto [openX, openY] = areaOf(panel, "vorn_cowl_flap_switch", 0);
    const host::Scenario scenario = host::parseScenario(
        R"({"set": {"battery": "on"}, "steps": [{"click": [)" + std::to_string(openX) + ", " + std::to_string(openY) +
            R"(]}, {"advance": 2}]})",
        "open.json", ".");
    host::runScenario(scenario, panel, {});
    const host::Image picture = panel.picture();

    Panel reference(test::gaugePath("vorn_cowl_flap_pos"), {test::emptyDir()});
    reference.variables().set(362, 0.5);
    const host::Image dial = reference.picture();
    const host::PlacedGauge& where = placed(panel, "vorn_cowl_flap_pos");
    for (int y = 0; y < dial.height; ++y)
        for (int x = 0; x < dial.width; ++x)
            ASSERT_EQ(picture.at(where.x + x, where.y + y), dial.at(x, y)) << x << ", " << y;
}

struct ConfigCase {
    std::string text;
    std::string error;  // empty: reads
};

// Fuel in percent is of its tank's capacity as it stands once the values set
// with it are in; with no capacity yet it is refused, and nothing is set.
TEST(Assignments, FuelInPercentIsOfTheTanksCapacity) {
    Panel panel(test::gaugePath("PropOSKLeftFuel"), {test::emptyDir()});
    host::applyAssignments({host::parseAssignment("fuel.left=50%"), host::parseAssignment("fuel.left.capacity=400")},
                           panel.variables());
    EXPECT_EQ(panel.variables().get(304), 200.0);
    panel.picture();
    EXPECT_EQ(needleValue(panel, "PropOSKLeftFuel"), 0.5);
    host::applyAssignments({host::parseAssignment("fuel.left=25%")}, panel.variables());
    EXPECT_EQ(panel.variables().get(304), 100.0);

    Panel empty(test::gaugePath("PropOSKLeftFuel"), {test::emptyDir()});
    EXPECT_THROW(host::applyAssignments({host::parseAssignment("fuel.left=50%"), host::parseAssignment("304=7")},
                                        empty.variables()),
                 host::ScenarioError);
    EXPECT_EQ(empty.variables().get(304), 0.0);
}

TEST(PanelConfig, ReadsTheSimulatorsFormatAndNamesWhatIsWrong) {
    const ConfigCase cases[] = {
        {"[Window Titles]\nWindow00=Main\n\n[Window00]\nsize_mm=800,600 // design size\nposition=0\n"
         "gauge00=vorn_RPM_1!vorn_RPM_1, 10, 20, 128, 128\n; a comment\nGAUGE01 = qelt_bat_mstr!qelt_bat_mstr,300,0\n",
         ""},
        {"[Window00]\ngauge00=vorn_RPM_1, 1, 2\n", "panel.cfg:2: gauge00=vorn_RPM_1, 1, 2: '"},
        {"[Window00]\ngauge00=a!a, 1\n",
         "panel.cfg:2: gauge00=a!a, 1: want <library>!<gauge>, x, y[, width[, height[, parameters]]]"},
        {"[Window00]\ngauge00=a!a, x, 2\n", "panel.cfg:2: gauge00=a!a, x, 2: x 'x' is not a whole number"},
        {"[Window00]\ngauge00=a!a, 1, 2, 0\n", "width must be above 0"},
        {"[Window00]\ngauge00=../../etc/x!x, 1, 2\n", "the library must be a plain file name, not '../../etc/x'"},
        {"[Window00]\nsize_mm=wide\n", "panel.cfg:2: size_mm=wide: want width, height"},
        {"[Window00\n", "panel.cfg:1: section header without ']'"},
        {"[Window Titles]\nWindow00=Main\n", "panel.cfg: places no gauge"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            const host::PanelConfig config = host::parsePanelConfig(c.text, "panel.cfg");
            EXPECT_EQ(c.error, "");
            ASSERT_EQ(config.windows.size(), 1u);
            EXPECT_EQ(config.windows[0].size, (std::pair{800, 600}));
            ASSERT_EQ(config.windows[0].gauges.size(), 2u);
            const host::GaugePlacement& rpm = config.windows[0].gauges[0];
            EXPECT_EQ(rpm.library, "vorn_RPM_1");
            EXPECT_EQ(rpm.gauge, "vorn_RPM_1");
            EXPECT_EQ(std::tuple(rpm.x, rpm.y, *rpm.width, *rpm.height), std::tuple(10, 20, 128, 128));
            EXPECT_FALSE(config.windows[0].gauges[1].width);
        } catch (const host::ConfigError& error) {
            EXPECT_NE(c.error, "");
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
}

// A gauge placed at another size is drawn scaled, and a click there reaches the
// gauge's own pixel under it; with width alone the height keeps the face's proportions.
TEST(PanelConfig, GaugesAreDrawnAndClickedWhereAndAsLargeAsPlaced) {
    const host::PanelConfig config = host::parsePanelConfig(
        "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 100, 50, 160\ngauge01=vorn_RPM_1!vorn_RPM_1, 0, 330\n",
        "panel.cfg");
    Panel panel(config, {GAUGE_DIR});
    ASSERT_TRUE(panel.problems().empty());
    // The window's sheet lies under its title, 12 pixels down.
    const host::PlacedGauge& lever = panel.gauges()[0];
    EXPECT_EQ(std::tuple(lever.x, lever.y, lever.width, lever.height), std::tuple(100, 12 + 50, 160, 270));
    EXPECT_EQ(panel.gauges()[1].width, 256);  // its face's own size
    EXPECT_EQ(panel.width(), 260);
    EXPECT_EQ(panel.height(), 12 + 586);

    const host::ClickResult click = panel.click(100 + 80, 12 + 50 + 120);  // gauge pixel (40, 60)
    ASSERT_NE(click.gauge, nullptr);
    EXPECT_EQ(click.gauge->name, "qelt_bat_mstr");
    EXPECT_EQ(std::pair(click.gaugeX, click.gaugeY), std::pair(40, 60));
    ASSERT_TRUE(click.area);
    EXPECT_EQ(panel.variables().get(364), 1.0);
    EXPECT_EQ(panel.click(5, 5).gauge, nullptr);  // bare panel
}

// Tick after tick only what changed is drawn again, and whatever lies over it; the
// picture stays the one the same panel drawn afresh shows, gauges over each other included.
TEST(PanelConfig, ATickDrawsWhatChangedAsAPanelDrawnAfresh) {
    const host::PanelConfig config = host::parsePanelConfig(
        "[Window00]\n"
        "gauge00=vorn_RPM_1!vorn_RPM_1, 0, 0, 200, 200\n"
        "gauge01=qelt_bat_mstr!qelt_bat_mstr, 150, 100\n"    // over the first
        "gauge02=vorn_RPM_2!vorn_RPM_2, 180, 150, 160\n",   // over both
        "panel.cfg");
    struct Step {
        double rpm1, rpm2, battery;
    };
    Panel ticking(config, {GAUGE_DIR});
    for (const Step step : {Step{0, 0, 0}, {1500, 0, 0}, {1500, 2000, 1}, {2400, 2000, 0}, {2400, 900, 1}}) {
        Panel fresh(config, {GAUGE_DIR});
        for (Panel* panel : {&ticking, &fresh}) {
            panel->variables().set(700, step.rpm1);
            panel->variables().set(708, step.rpm2);
            panel->variables().set(364, step.battery);
        }
        EXPECT_TRUE(ticking.picture().pixels == fresh.picture().pixels)
            << step.rpm1 << " rpm, " << step.rpm2 << " rpm, battery " << step.battery;
    }
}

// A library that is missing, holds another gauge, or faults: reported, and the
// rest of the panel loads, runs and draws.
TEST(PanelConfig, AGaugeThatCannotRunIsReportedAndTheRestGoesOn) {
    const fs::path dir = fs::temp_directory_path() / ("panel-problems-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"qelt_bat_mstr", "vorn_RPM_1"})
        fs::copy_file(test::gaugePath(name), dir / (std::string(name) + ".gau"));
    for (const char* name : {"broken_null_read", "broken_endless_update"})
        fs::copy_file(fs::path(FIXTURE_DIR) / (std::string(name) + ".gau"), dir / (std::string(name) + ".gau"));
    host::runnerSettings().limits.watchdog = std::chrono::milliseconds(200);
    const host::PanelConfig config = host::parsePanelConfig(
        "[Window00]\n"
        "gauge00=vorn_RPM_1!vorn_RPM_1, 0, 0\n"
        "gauge01=missing!missing, 300, 0, 100, 100\n"
        "gauge02=qelt_bat_mstr!vorn_ASI, 300, 200\n"
        "gauge03=broken_null_read!broken_null_read, 400, 0\n"
        "gauge04=broken_endless_update!broken_endless_update, 500, 0\n"
        "gauge05=qelt_bat_mstr!qelt_bat_mstr, 600, 0\n"
        "gauge06=Qelt_Bat_Mstr!QELT_bat_mstr, 700, 0\n",  // names of either case, as the simulator finds them
        "panel.cfg");
    Panel panel(config, {dir});
    panel.variables().set(700, 1500);
    const host::Image picture = panel.picture();
    host::runnerSettings().limits.watchdog = std::chrono::milliseconds(2000);

    const std::vector<std::string> problems = panel.problems();
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("panel.cfg:3: missing: no such library in"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("panel.cfg:4: qelt_bat_mstr.gau holds gauge qelt_bat_mstr, not vorn_ASI"),
              std::string::npos)
        << problems[1];
    EXPECT_NE(problems[2].find("broken_null_read.gau: icon update callback at image+0x"), std::string::npos)
        << problems[2];
    EXPECT_NE(problems[3].find("did not return within 0.2 s"), std::string::npos) << problems[3];

    // The gauges that run are drawn as alone, the stopped ones framed in red.
    Panel rpm(test::gaugePath("vorn_RPM_1"), {test::emptyDir()});
    rpm.variables().set(700, 1500);
    const host::Image alone = rpm.picture();
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) ASSERT_EQ(picture.at(x, 12 + y), alone.at(x, y)) << x << ", " << y;
    EXPECT_EQ(picture.at(400, 12), (host::Pixel{220, 40, 30, 255}));
    const host::PlacedGauge& lever = panel.gauges().back();
    EXPECT_FALSE(panel.click(lever.x + 40, lever.y + 60).changes.empty());
    fs::remove_all(dir);
}

}  // namespace
