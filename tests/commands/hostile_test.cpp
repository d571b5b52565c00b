// Gauges from strangers: each hostile fixture (tests/fixtures/hostile_gauges.h) and
// a gauge that rewrites its own records, placed beside a good one. Whatever
// each does, it is reported by name, the good gauge is drawn and clicked as
// alone, nothing is written outside the picture asked for, and so under every
// isolation.
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/panel/panel.h"
#include "tests/commands/cli.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

struct HostileGauge {
    const char* gauge;
    const char* reported;  // what the line that names it says, as a regular expression
    bool always = true;    // false: where the harm comes to nothing (see its row), no line names it
};

// Where a runner is killed for a request it does not answer, the watchdog's 0.5 s and the fixed grace.
constexpr const char* kUnanswered = "the runner process was killed: the request was not answered within 2500 ms";

const HostileGauge kHostile[] = {
    {"hostile_writes_file", "the runner process died of SIGSYS, a system call the sandbox refuses"},
    {"hostile_exits", "gauge callback \\(code 6\\) at image\\+0x[0-9a-f]+: the runner process exited with status 0"},
    {"hostile_resets_handler", "the runner process died of SIG(SEGV|BUS)"},
    {"hostile_blocks_signals", kUnanswered},
    {"hostile_writes_host", "the runner process (died of|was killed)"},
    {"hostile_forks", "the runner process died of SIGSYS"},
    {"hostile_sleeps", "gauge callback \\(code 6\\) at image\\+0x[0-9a-f]+ did not return within 0.5 s"},
    {"broken_rewrites_tree", "element tree too large or circular"},
    // What it writes reaches nothing of the user's (see OutputsAndTerminalAreNoneOfAGaugesBusiness).
    {"hostile_writes_standard_streams", "", false},
    // It names gauge 1, the battery master, which is not in its runner once it is on its own.
    {"hostile_forges_call_mark", "the runner process exited with status 0"},
    // What it writes on the channel's descriptor lands in the lanes' own counts, or is a report for no gauge.
    {"hostile_forges_reply", "the runner process (sent a malformed reply|garbled its channel)"},
    {"hostile_holds_the_clock", kUnanswered},
    // Three ticks are over before its threads have used a check's worth (see ThreadsThatSpin...).
    {"hostile_spins_threads", "the runner process was stopped: it used", false},
    // Under emulation it spends the watchdog's time touching its pages; where the kernel runs it, its
    // address space runs out first.
    {"hostile_takes_memory", "(did not return within 0.5 s|faulted|ran out of memory)"},
    {"hostile_claims_finished", kUnanswered},
    {"hostile_announces_huge_reply", "the runner process (was killed: the request was not answered within 2500 ms|"
                                     "sent a malformed reply|garbled its channel)"},
    {"hostile_executes", "the runner process died of SIGSYS"},
    {"hostile_opens_socket", "the runner process died of SIGSYS"},
    // Under emulation the 64-bit segment is no code segment: a fault.
    {"hostile_far_jumps", "(the runner process died of SIGSYS|faulted \\(SIGSEGV)"},
    // qemu-i386 refuses ptrace to its guest itself.
    {"hostile_traces", "the runner process died of SIGSYS", false},
    {"hostile_clones_process", "the runner process died of SIGSYS"},
};

// The lines that stop a gauge, apart from the warnings that say which gauges moved out of a runner they shared.
std::vector<std::string> stopLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("panelhost: warning: ")) lines.push_back(line);
    return lines;
}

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
        const std::vector<std::string> lines = stopLines(r.err);
        for (const HostileGauge& h : kHostile) {
            const std::regex named(std::string(h.gauge) + "\\.gau: ");
            const auto line = std::ranges::find_if(lines, [&](const auto& l) { return std::regex_search(l, named); });
            if (line == lines.end()) {
                EXPECT_FALSE(h.always) << h.gauge << " is not reported:\n" << r.err;
                continue;
            }
            EXPECT_TRUE(std::regex_search(*line, std::regex(h.reported))) << *line;
        }
        // Every line names one of them; none names the battery master, whatever they forged.
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::regex_search(line, std::regex("(hostile|broken)_[a-z_]+\\.gau: "))) << line;
            EXPECT_EQ(line.find("qelt_bat_mstr"), std::string::npos) << line;
        }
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

// A runner holds no descriptor of the workbench's but its channel: what a gauge reads from standard input or
// writes to standard output and error reaches neither the terminal nor the files the user redirected to.
TEST_F(Hostile, OutputsAndTerminalAreNoneOfAGaugesBusiness) {
    placePanel({"hostile_writes_standard_streams"});
    const std::string earlier = "an earlier line of the user's log\n";
    std::ofstream(dir / "log.txt") << earlier;
    std::ofstream(dir / "in.txt") << "secret-input\n";
    for (const char* isolation : {"panel", "gauge"}) {
        SCOPED_TRACE(isolation);
        const std::string runners = std::string(" --isolate ") + isolation;
        const Run render =
            run("render --panel panel.cfg --ticks 3 -o panel.png" + runners, "<in.txt >>log.txt 2>err.txt");
        EXPECT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(readText(dir / "log.txt"), earlier);
        EXPECT_EQ(render.err.find("forged"), std::string::npos) << render.err;
        const Run click = run("click --panel panel.cfg 40 72 --json" + runners, "<in.txt >click.json 2>err.txt");
        EXPECT_EQ(click.status, 0) << click.err;
        const std::string json = readText(dir / "click.json");
        EXPECT_TRUE(nlohmann::json::accept(json)) << json;
        EXPECT_EQ(json.find("secret-input"), std::string::npos) << json;
    }
}

// Threads that spin while their gauge's calls return are seen in the processor time the runner uses, beyond
// the time its calls took; bench runs long enough for that to be measured. (In a shared runner the same check
// moves the gauges out first, which the table above shows.)
TEST_F(Hostile, ThreadsThatSpinBetweenTheirCallsAreStoppedByTheProcessorTimeTheyUse) {
    placePanel({"hostile_spins_threads"});
    const Run r = run("bench --panel panel.cfg --isolate library");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("hostile_spins_threads\\.gau: .*the runner process was stopped: it "
                                                    "used [0-9]+ ms of processor time")))
        << r.err;
    for (const std::string& line : stopLines(r.err)) EXPECT_EQ(line.find("qelt_bat_mstr"), std::string::npos) << line;
}

// However long the folder's name, the report of a faulting gauge names it alone: texts are clipped where they
// are written, and no healthy gauge is stopped for a message it could not carry.
TEST_F(Hostile, APanelDeepInFoldersReportsOnlyTheGaugeThatFaulted) {
    fs::path deep = dir;
    while (deep.string().size() < 1000) deep /= std::string(120, 'd');
    fs::create_directories(deep);
    fs::copy_file(test::gaugePath("qelt_bat_mstr"), deep / "qelt_bat_mstr.gau");
    fs::copy_file(fs::path(FIXTURE_DIR) / "broken_null_read.gau", deep / "broken_null_read.gau");
    std::ofstream(deep / "panel.cfg") << "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0\n"
                                         "gauge01=broken_null_read!broken_null_read, 90, 0\n";
    for (const char* isolation : {"panel", "library"}) {
        SCOPED_TRACE(isolation);
        const Run r = run("render --panel " + shellWord(deep / "panel.cfg") + " --isolate " + isolation + " -o p.png");
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> lines = stopLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find("broken_null_read.gau: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("faulted"), std::string::npos) << lines[0];
    }
}

// Ctrl-C stops serve whatever the gauges do: a gauge that blocks its signals and keeps the call mark moving,
// under a watchdog of a minute, holds no wait that the stop must sit out.
TEST_F(Hostile, CtrlCStopsServeWhateverTheGaugesDo) {
    placePanel({"hostile_holds_the_clock"});
    // Ctrl-C after 4 s; the outer timeout is the test's own bound, which a serve that ignored it would meet.
    const std::string command = "cd " + shellWord(dir) + " && timeout -s KILL 40 timeout --preserve-status -s INT 4 " +
                                std::string(PANELHOST_EMULATOR) + " " + shellWord(PANELHOST) +
                                " serve --panel panel.cfg --port 0 --watchdog 60 >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readText(dir / "err.txt");
    EXPECT_NE(readText(dir / "out.txt").find("panelhost: stopped"), std::string::npos) << readText(dir / "out.txt");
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
