// Checking panel configurations: each check finds its fault, and nothing else,
// in a fixture with that one fault (tests/fixtures/panels/<check>.cfg); the
// fixture aircraft and the sample panel check clean.
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "aircraft_fixture.h"
#include "host/panel/config_checks.h"
#include "host/panel/panel_layout.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Lints small panel configurations with host::lintConfig and compares the findings, as text, with
// complete expected lists, so an extra or misplaced finding fails as surely as a lost one. The
// table test runs one fixture per check, then walks host::configChecks() to see that none lacks a
// row. The other tests build their input while they run: a fixture aircraft whose libraries are
// then deleted, a generated sample panel, and paths that are not regular files. Expected messages
// take their folders from the same macros as the input, so the tests do not depend on where the
// tree lies.
const fs::path kPanels = fs::path(FIXTURE_SOURCE_DIR) / "panels";
// Searched after the configuration's own folder: the "libraries" row below expects the panels
// folder first and then this one.
const fs::path kGaugeFolders[] = {GAUGE_DIR};

// "cfg:<line>: <severity>: <message> [<check>]" for each finding.
std::vector<std::string> lines(const std::vector<host::Finding>& findings) {
    // The file's path is given as "cfg", so expected lines need not spell it out, and the order of
    // the findings is kept, so the comparison covers their order too.
    std::vector<std::string> out;
    for (const host::Finding& f : findings) out.push_back(f.line("cfg"));
    return out;
}

// The check's name serves twice: it names the fixture file, and it is later matched against the
// names in host::configChecks().
struct FixtureCase {
    const char* check;  // the fixture is <check>.cfg
    std::vector<std::string> findings;
};

TEST(ConfigChecks, EachCheckFindsItsFaultAndNothingElse) {
    // Messages print folders with a closing slash, which the macro's text is given here.
    const std::string gauges = std::string(GAUGE_DIR) + "/";
    // Some faults give several findings. In "bounds", a gauge at x 100 and 256 wide ends at 356,
    // past 300, and so reaches outside, while one at y 400 starts below the window's 300 and lies
    // wholly outside. In "proportions", the width of 200 is kept and the height follows the square
    // face: 200 * 256 / 256 = 200.
    const FixtureCase cases[] = {
        {"read",
         {"cfg:7: error: gauge00=vorn_ASI!vorn_ASI, 0: want <library>!<gauge>, x, y[, width[, height[, parameters]]] "
          "[read]"}},
        {"limits", {"cfg:6: error: size_mm=20000,300: width 20000 is beyond the limit of 16384 pixels [limits]"}},
        {"duplicates",
         {"cfg:9: warning: gauge01 given again (first at line 8): the simulator reads the first [duplicates]",
          "cfg:11: warning: [Window00] given again (first at line 5): the simulator reads the first [duplicates]"}},
        {"numbering",
         {"cfg:8: warning: gauge02 follows a gap in [Window00]: no gauge01 [numbering]",
          "cfg:9: warning: gauge05 follows a gap in [Window00]: no gauge03 to gauge04 [numbering]"}},
        {"window-titles",
         {"cfg:4: warning: window03=Overhead names no [window03] section [window-titles]",
          "cfg:4: warning: window03 follows a gap: the simulator opens windows from window00 up to the first missing "
          "number [window-titles]",
          "cfg:10: warning: [Window01] is not named in [Window Titles]: the simulator does not open it "
          "[window-titles]"}},
        {"libraries",
         {"cfg:7: error: vorn_asl: no such library in " + kPanels.string() + "/, " + gauges +
          " (did you mean vorn_ASI?) [libraries]"}},
        {"gauge-names", {"cfg:7: error: vorn_ASI holds gauge vorn_ASI, not vorn_RPM_1 [gauge-names]"}},
        {"window-size",
         {"cfg:5: warning: [Window00] has no size_mm (width and height) or background bitmap: its size comes from its "
          "gauges, 380 x 256 [window-size]"}},
        {"backgrounds",
         {"cfg:7: error: missing.bmp: no such file in " + kPanels.string() + "/ [backgrounds]",
          "cfg:12: error: " + (kPanels / "backgrounds-not-a-bitmap.bmp").string() +
              ": not a bitmap file (no BM signature) [backgrounds]"}},
        {"bounds",
         {"cfg:7: warning: vorn_ASI at (100, 0), 256 x 256, reaches outside [Window00] (300 x 300) [bounds]",
          "cfg:8: warning: qelt_bat_mstr at (0, 400), 80 x 135, lies wholly outside [Window00] (300 x 300) [bounds]"}},
        {"proportions",
         {"cfg:7: warning: vorn_ASI placed 200 x 100 is stretched: its face is 256 x 256, so 200 x 200 keeps its "
          "proportions [proportions]"}},
    };
    std::set<std::string> checked;
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.check);
        const std::vector<host::Finding> findings =
            host::lintConfig(kPanels / (std::string(c.check) + ".cfg"), kGaugeFolders);
        EXPECT_EQ(lines(findings), c.findings);
        checked.insert(c.check);
    }
    // A check added to the program without a row in the table above fails here.
    for (const host::Check& check : host::configChecks())
        EXPECT_TRUE(checked.contains(std::string(check.name))) << check.name;
}

TEST(ConfigChecks, TheFixtureAircraftChecksCleanWithItsLibrariesBesideIt) {
    // No gauge folders are passed in this test, so the libraries can be found only through the
    // aircraft's own panel folder.
    const test::AircraftFixture aircraft;
    EXPECT_EQ(lines(host::lintConfig(aircraft.config(), {})), std::vector<std::string>{});

    // Without its libraries every gauge line says so.
    for (const test::FixtureLibrary& library : test::kFixtureLibraries) fs::remove(aircraft.panel() / library.as);
    const std::vector<host::Finding> findings = host::lintConfig(aircraft.config(), {});
    // An assertion rather than an expectation, because findings[0] is read below. One finding per
    // library means that each is missed once.
    ASSERT_EQ(findings.size(), std::size(test::kFixtureLibraries));
    for (const host::Finding& f : findings) EXPECT_EQ(f.check, "libraries");
    EXPECT_EQ(findings[0].lineNumber, 15);
    // The name is reported in the spelling of the gauge line, and with the libraries gone there is
    // no near name to suggest.
    EXPECT_EQ(findings[0].message, "VORN_asi: no such library in " + aircraft.panel().string() + "/, " +
                                       (aircraft.panel() / "gauges").string() + "/");
}

TEST(ConfigChecks, TheSamplePanelChecksClean) {
    std::vector<host::GaugeSize> sizes;
    for (const fs::path& file : host::gaugeFiles({GAUGE_DIR})) sizes.push_back(host::measureGauge(file));
    // The process id keeps test runs that go on at the same time from sharing this file.
    const fs::path file = fs::temp_directory_path() / ("sample-panel-" + std::to_string(getpid()) + ".cfg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // lintConfig opens the file.
    std::ofstream(file) << host::sampleConfigText(host::layOutPanel(sizes));
    EXPECT_EQ(lines(host::lintConfig(file, kGaugeFolders)), std::vector<std::string>{});
    fs::remove(file);
}

TEST(ConfigChecks, AFileThatCannotBeReadIsOneFinding) {
    // A file that cannot be read has no line to point at, so the finding's text goes from "cfg"
    // straight to the severity.
    const std::vector<host::Finding> missing = host::lintConfig("nowhere/panel.cfg", {});
    EXPECT_EQ(lines(missing), std::vector<std::string>{"cfg: error: cannot read: no such file [read]"});
    const std::vector<host::Finding> folder = host::lintConfig(kPanels, {});
    EXPECT_EQ(lines(folder),
              std::vector<std::string>{"cfg: error: cannot read: it is a directory, not a panel configuration [read]"});
    // A named pipe in its place is refused at once, never waited on.
    const fs::path pipe = fs::temp_directory_path() / ("panel-pipe-" + std::to_string(getpid()) + ".cfg");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does: a lint that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(
        lines(host::lintConfig(pipe, {})),
        std::vector<std::string>{"cfg: error: cannot read: it is a named pipe, not a panel configuration [read]"});
    fs::remove(pipe);
}

}  // namespace
