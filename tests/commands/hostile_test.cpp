// Gauges from strangers: each hostile fixture (tests/fixtures/hostile_gauges.h) and
// a gauge that rewrites its own records, placed beside a good one. Whatever
// each does, it is reported by name, the good gauge is drawn and clicked as
// alone, nothing is written outside the picture asked for, and so under every
// isolation.
#include <regex>

#include "host/panel/panel.h"
#include "tests/commands/cli.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

struct HostileGauge {
    const char* gauge;
    const char* reported;  // what the line that names it says, as a regular expression
};

const HostileGauge kHostile[] = {
    {"hostile_writes_file", "the runner process died of SIGSYS, a system call the sandbox refuses"},
    {"hostile_exits", "gauge callback \\(code 6\\) at image\\+0x[0-9a-f]+: the runner process exited with status 0"},
    {"hostile_resets_handler", "the runner process died of SIG(SEGV|BUS)"},
    {"hostile_blocks_signals", "the runner process was killed: the call did not return within 500 ms"},
    {"hostile_writes_host", "the runner process (died of|was killed)"},
    {"hostile_forks", "the runner process died of SIGSYS"},
    {"hostile_sleeps", "gauge callback \\(code 6\\) at image\\+0x[0-9a-f]+ did not return within 0.5 s"},
    {"broken_rewrites_tree", "element tree too large or circular"},
};

const fs::path kOutsideFile = "/tmp/panelhost-hostile-was-here";

class Hostile : public Cli {
protected:
    // A panel of the battery master and these gauges side by side, in the scratch folder.
    void placePanel(const std::vector<const char*>& gauges) {
        std::string config = "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0\n";
        fs::copy_file(test::gaugePath("qelt_bat_mstr"), dir / "qelt_bat_mstr.gau");
        for (std::size_t i = 0; i < gauges.size(); ++i) {
            fs::copy_file(fs::path(FIXTURE_DIR) / (std::string(gauges[i]) + ".gau"),
                          dir / (std::string(gauges[i]) + ".gau"));
            config += "gauge0" + std::to_string(i + 1) + "=" + gauges[i] + "!" + gauges[i] + ", " +
                      std::to_string(90 * (i + 1)) + ", 0\n";
        }
        std::ofstream(dir / "panel.cfg") << config;
        fs::remove(kOutsideFile);
    }

    // Nothing the gauges did reached a file.
    void expectNothingWritten() {
        EXPECT_FALSE(fs::exists(kOutsideFile));
        EXPECT_FALSE(fs::exists(dir / "hostile-was-here"));
    }
};

std::vector<const char*> allHostile() {
    std::vector<const char*> names;
    for (const auto& h : kHostile) names.push_back(h.gauge);
    return names;
}

TEST_F(Hostile, EachIsReportedByNameAndTheRestIsDrawnUnderEveryIsolation) {
    placePanel(allHostile());
    host::Panel alone(test::gaugePath("qelt_bat_mstr"), {test::emptyDir()});
    const host::Image lever = alone.picture();
    for (const char* isolation : {"panel", "library", "gauge"}) {
        SCOPED_TRACE(isolation);
        const Run r = run(std::string("render --panel panel.cfg --ticks 3 --watchdog 0.5 --isolate ") + isolation +
                          " -o panel.png");
        EXPECT_EQ(r.status, 1);
        for (const HostileGauge& h : kHostile)
            EXPECT_TRUE(std::regex_search(r.err, std::regex(std::string(h.gauge) + "\\.gau: .*" + h.reported)))
                << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), std::ptrdiff_t(std::size(kHostile))) << r.err;
        // The battery master under its window's title, as alone.
        const host::Image picture = readPng(dir / "panel.png");
        ASSERT_GT(picture.height, lever.height);
        for (int y = 0; y < lever.height; ++y)
            for (int x = 0; x < lever.width; ++x) ASSERT_EQ(picture.at(x, 12 + y), lever.at(x, y)) << x << ", " << y;
        expectNothingWritten();
    }
}

TEST_F(Hostile, TheGoodGaugeStillClicksAndTheVariablesAreStillListed) {
    placePanel(allHostile());
    const Run click = run("click --panel panel.cfg 40 72 --watchdog 0.5");
    EXPECT_EQ(click.status, 1);
    EXPECT_NE(click.out.find("key event 66241 battery.toggle"), std::string::npos) << click.out;
    EXPECT_NE(click.out.find("variable 364 battery: off -> on"), std::string::npos) << click.out;
    const Run vars = run("vars panel.cfg --watchdog 0.5");
    EXPECT_EQ(vars.status, 1);
    EXPECT_NE(vars.out.find("battery"), std::string::npos) << vars.out;
    EXPECT_NE(vars.err.find("hostile_exits.gau: "), std::string::npos) << vars.err;
    expectNothingWritten();
}

// A gauge that rewrites its tree stops where any part of the workbench next reads it, named.
TEST_F(Hostile, AGaugeThatRewritesItsRecordsIsStoppedByNameWhereverItIsRead) {
    placePanel({"broken_rewrites_tree"});
    const Run click = run("click --panel panel.cfg 130 72");  // the rewriter itself; its tree goes at its third draw
    EXPECT_EQ(click.status, 1);
    EXPECT_NE(click.out.find("click (130, 72) on broken_rewrites_tree"), std::string::npos) << click.out;
    EXPECT_NE(click.err.find("broken_rewrites_tree.gau: element tree too large or circular"), std::string::npos)
        << click.err;
    const Run preview = run("preview --panel panel.cfg -o previews");
    EXPECT_EQ(preview.status, 1);
    EXPECT_NE(preview.err.find("broken_rewrites_tree.gau: element tree too large or circular"), std::string::npos)
        << preview.err;
    EXPECT_TRUE(fs::exists(dir / "previews" / "qelt_bat_mstr-on.png"));
}

}  // namespace
