// RunnerPool with stand-in runners (fake_runner.cpp) that fail in each way a
// hostile gauge could make a runner fail: only the gauge that did it is ever
// stopped, under every isolation, and a runner shared by several libraries
// moves them out rather than believe what it says.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/runner/runner_pool.h"

namespace {

namespace fs = std::filesystem;
using host::GaugeId;
using host::GaugeReport;
using host::Isolation;

host::RunnerPool fakePool(Isolation isolation) {
    host::RunnerSettings settings{.isolation = isolation, .sandbox = false};
    settings.limits.watchdog = std::chrono::milliseconds(100);
    host::RunnerLaunch launch = host::runnerLaunch();
    launch.program = FAKE_RUNNER;
    return host::RunnerPool(settings, launch);
}

struct Placed {
    std::string behaviour;
    GaugeId id = 0;
};

// Loads and starts "good" gauges (two libraries) and one of `behaviour`, then ticks twice.
struct Outcome {
    std::vector<Placed> gauges;
    std::vector<std::string> problems;  // by gauge, after the ticks
    std::vector<std::string> notes;
};

Outcome runWith(Isolation isolation, const std::string& behaviour) {
    host::RunnerPool pool = fakePool(isolation);
    Outcome run{{{"good"}, {"good_too"}, {behaviour}}, {}, {}};
    std::vector<GaugeId> ids;
    for (Placed& placed : run.gauges) {
        const host::Loaded loaded = pool.load(fs::path("fake") / (placed.behaviour + ".gau"), "fake");
        EXPECT_EQ(loaded.problem, "");
        ids.push_back(placed.id = loaded.id);
    }
    std::vector<GaugeReport> reports = pool.start(ids, {});
    for (int tick = 0; tick < 2; ++tick) {
        std::vector<GaugeReport> more = pool.tick(ids, {});
        reports.insert(reports.end(), more.begin(), more.end());
    }
    for (const Placed& placed : run.gauges) {
        std::string problem;
        for (const GaugeReport& report : reports)
            if (report.gauge == placed.id && !report.problem.empty()) problem = report.problem;
        run.problems.push_back(problem);
    }
    run.notes = pool.takeNotes();
    return run;
}

struct Failure {
    const char* behaviour;
    const char* problem;  // what stops it, in its own runner
};

const Failure kFailures[] = {
    {"faults", "faults.gau: faulted"},
    {"exits", "fake/exits.gau: the runner process exited with status 0"},
    {"blames", "fake/blames.gau: the runner process exited with status 0"},
    {"garbles", "fake/garbles.gau: the runner process sent a malformed reply"},
    {"forges", "fake/forges.gau: the runner process sent a malformed reply (a report for no gauge of this runner)"},
    {"hangs", "fake/hangs.gau: the runner process was killed: the request was not answered within 2100 ms"},
};

TEST(RunnerPool, OnlyTheGaugeThatFailedItsRunnerIsStoppedUnderEveryIsolation) {
    for (const Isolation isolation : {Isolation::Panel, Isolation::Library, Isolation::Gauge})
        for (const Failure& failure : kFailures) {
            SCOPED_TRACE(std::string(failure.behaviour) + " under isolation " + std::to_string(int(isolation)));
            const Outcome run = runWith(isolation, failure.behaviour);
            EXPECT_EQ(run.problems[0], "");
            EXPECT_EQ(run.problems[1], "");
            EXPECT_TRUE(run.problems[2].starts_with(failure.problem)) << run.problems[2];
            // Shared, the runner cannot tell whose code failed it: every library moves out, and says so.
            if (isolation == Isolation::Panel) {
                ASSERT_EQ(run.notes.size(), 1u);
                EXPECT_TRUE(run.notes[0].starts_with("good.gau, good_too.gau and " + std::string(failure.behaviour) +
                                                     ".gau now run each in a runner of its own: the runner they "
                                                     "shared "))
                    << run.notes[0];
            } else {
                EXPECT_TRUE(run.notes.empty()) << run.notes[0];
            }
        }
}

// In a runner of one library, the call mark's claim is believed for a gauge of that runner: of two placements,
// the one it names is stopped, and the other starts afresh in a new runner.
TEST(RunnerPool, ARunnerOfItsOwnRestartsThePlacementsItDidNotBlame) {
    host::RunnerPool pool = fakePool(Isolation::Library);
    const GaugeId first = pool.load("fake/exits.gau", "fake").id, second = pool.load("fake/exits.gau", "fake").id;
    pool.start({first, second}, {});
    const std::vector<GaugeReport> reports = pool.tick({first, second}, {});
    std::vector<GaugeId> stopped, restarted;
    for (const GaugeReport& report : reports)
        (report.problem.empty() ? restarted : stopped).push_back(report.gauge);
    EXPECT_EQ(stopped, std::vector<GaugeId>{first});
    EXPECT_EQ(restarted, std::vector<GaugeId>{second});  // its start's report, in a runner started anew
    EXPECT_TRUE(pool.takeNotes().empty());
}

}  // namespace
