// The runners of a panel, by the isolation chosen:
// - panel (the default): every gauge in one runner.
// - library: one runner per library; placements of one library share it.
// - gauge: one runner per placed gauge.
// A tick asks every runner at once and then collects the answers, so runners
// tick side by side.
//
// What a runner says is believed only as far as the workbench can tell who
// said it. In a runner of one library, a report is that library's own: a
// gauge it names as stopped is stopped, and when the runner ends, the gauge the
// call mark names (or the one asked) is stopped and the others start afresh in
// a new runner. A runner shared by several libraries cannot tell: any of them
// can write the call mark, the channel or another's memory. So when a shared
// runner reports a gauge stopped, ends, overruns or garbles a reply, no gauge is
// blamed: every library of it moves to a runner of its own for the rest of the
// run (starting afresh there; the panel's variables stay), and only what happens
// there is reported. A load refused in a shared runner is tried again in a
// runner of the library's own. The moves are told (notes()).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/runner/runner_messages.h"
#include "host/runner/runner_process.h"

namespace host {

enum class Isolation { Panel, Library, Gauge };

struct RunnerSettings {
    Isolation isolation = Isolation::Panel;
    bool sandbox = true;
    RunnerLimits limits = {};
};

// The run's settings, from the command line (--isolate, --no-sandbox, --watchdog, --gauge-memory).
RunnerSettings& runnerSettings();

struct Loaded {
    GaugeId id = 0;
    std::string problem;     // why it cannot run; empty when loaded
    std::string headerName;  // the gauge's name as its header gives it
};

class RunnerPool {
public:
    explicit RunnerPool(RunnerSettings settings = runnerSettings());
    // For tests: runners started this way instead of the runner program beside panelhost.
    RunnerPool(RunnerSettings settings, RunnerLaunch launch);
    ~RunnerPool();
    RunnerPool(const RunnerPool&) = delete;
    RunnerPool& operator=(const RunnerPool&) = delete;

    Loaded load(const std::filesystem::path& file, const std::filesystem::path& libraryDir);
    // Starts gauges (query, install, initialize, a first tick); a report for each,
    // and for every gauge a runner's restart started afresh.
    std::vector<GaugeReport> start(const std::vector<GaugeId>& gauges, const Variables& variables);
    // Each of these gauges ticks once, with these variables.
    std::vector<GaugeReport> tick(const std::vector<GaugeId>& gauges, const Variables& variables);
    // A click in the gauge's own pixels; `restarts` gets the reports of a restart it caused.
    ClickReply click(GaugeId gauge, std::int64_t x, std::int64_t y, std::uint32_t flags, const Variables& variables,
                     std::vector<GaugeReport>& restarts);
    // Each click area of a fresh load of the file, with the key events one click sends.
    std::vector<AreaEvents> areaEvents(const std::filesystem::path& file, const std::filesystem::path& libraryDir);
    // What one start and tick of a fresh load of the file, in a runner of its own, tell. Throws GaugeFault.
    RunFacts runFacts(const std::filesystem::path& file, const std::filesystem::path& libraryDir);
    void unload(GaugeId gauge);

    // What happened to the runners that the gauges' reports do not say: libraries moved out of a shared
    // runner, and why. Each note once; taken by the caller.
    std::vector<std::string> takeNotes() { return std::exchange(notes_, {}); }

    std::size_t runners() const;
    // The most memory the runner processes have held, all together (each process's own peak).
    std::uint64_t peakMemory() const;
    // The time the runners spent in gauge code in the last tick, all together.
    std::chrono::microseconds lastTickWork() const { return lastTickWork_; }

private:
    struct Member {
        std::filesystem::path file, libraryDir;
        std::string library;     // the file, however it was named
        std::string group;
        std::string headerName = {};
        std::string problem = {};  // why it stopped
        bool started = false;      // the panel has started it
        bool stopped() const { return !problem.empty(); }
    };
    struct Group {
        std::unique_ptr<RunnerProcess> process;
        std::vector<std::filesystem::path> reads;  // what the process was started to read
        std::vector<GaugeId> members;
        Variables sent = {};                        // the variables as the process was last sent them
        const RunnerProcess* sentTo = nullptr;      // the process they were sent to
    };
    // How a runner failed: it ended (or was killed), garbled a reply, or, shared, reported a gauge stopped.
    enum class Outcome { Ended, Malformed, Reported };

    std::string groupOf(GaugeId id, const std::string& library) const;
    bool shared(const Group& group) const;
    // The groups' runners, started side by side where they are not running (their members loaded, those the
    // panel started started again); reports of those starts go to `reports`.
    void runners(const std::vector<std::string>& groups, std::vector<GaugeReport>& reports);
    // One group's runner so; nothing when none of its gauges runs any more.
    RunnerProcess* runner(const std::string& group, std::vector<GaugeReport>& reports);
    // Loads these members into their groups' running runners, one a runner at a time, side by side.
    void loadSideBySide(std::map<std::string, std::vector<GaugeId>> pending, std::vector<GaugeReport>& reports);
    bool sendLoad(const std::string& group, GaugeId id, std::vector<GaugeReport>& reports);
    void takeLoad(const std::string& group, GaugeId id, std::vector<GaugeReport>& reports);
    // Start or tick these gauges, every runner at once.
    std::vector<GaugeReport> ask(RunnerRequest kind, const std::vector<GaugeId>& gauges, const Variables& variables);
    // The start or tick replies of these groups' runners, each read; a runner that fails, handled.
    void collectReports(const std::vector<std::string>& groups, std::vector<GaugeReport>& reports);
    // What went wrong in a group's runner, now that its answer is in: in a shared runner every library
    // moves out; in a runner of its own the gauge to blame (or all, for a garbled reply) is stopped.
    // The group's gauges that still run are started again where they now are.
    void failed(const std::string& group, Outcome outcome, const std::string& why, std::optional<GaugeId> subject,
                std::vector<GaugeReport>& reports);
    void moveOut(const std::string& group, const std::vector<GaugeId>& ids, const std::string& why);
    void blame(Group& group, const CallClaim& claim, const std::string& ended, std::optional<GaugeId> subject,
               std::vector<GaugeReport>& reports);
    void stop(GaugeId id, const std::string& problem, std::vector<GaugeReport>& reports);
    std::string requestFor(Group& group, RunnerRequest kind, const std::vector<GaugeId>& gauges,
                           const Variables& variables);
    // The variables the group's runner has not been sent yet, as it is now sent them.
    static VariableUpdate update(Group& group, const Variables& variables);
    // A tick or start reply read; a shared runner that reports a gauge stopped has failed.
    bool takeReports(const std::string& group, const std::string& reply, std::vector<GaugeReport>& reports);
    RunnerProcess& scratch(const std::filesystem::path& file, const std::filesystem::path& libraryDir);

    RunnerSettings settings_;
    RunnerLaunch launch_;
    Variables variables_;  // as last sent: a restarted runner starts its gauges with them
    GaugeId next_ = 1;
    std::map<GaugeId, Member> members_;
    std::map<std::string, Group> groups_;
    std::map<std::string, std::string> ownGroup_;  // library -> its own group, once moved out of a shared one
    std::vector<std::string> notes_;
    std::chrono::microseconds lastTickWork_{0};
    std::unique_ptr<RunnerProcess> scratch_;  // fresh loads for questions about a file
    std::vector<std::filesystem::path> scratchReads_;
};

}  // namespace host
