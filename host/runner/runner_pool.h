// The runners of a panel, by the isolation chosen:
// - panel (the default): every gauge in one runner. A gauge that ends the runner
//   is stopped and reported; a new runner loads and starts the others afresh
//   (their own state starts over, the panel's variables stay).
// - library: one runner per library; placements of one library share it.
// - gauge: one runner per placed gauge.
// A tick asks every runner at once and then collects the answers, so runners
// of the other isolations tick side by side.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/runner/runner_messages.h"
#include "host/runner/runner_process.h"

namespace host {

enum class Isolation { Panel, Library, Gauge };

struct RunnerSettings {
    Isolation isolation = Isolation::Panel;
    bool sandbox = true;
    std::chrono::milliseconds watchdog{2000};
};

// The run's settings, from the command line (--isolate, --no-sandbox, --watchdog).
RunnerSettings& runnerSettings();

using GaugeId = std::uint32_t;

struct Loaded {
    GaugeId id = 0;
    std::string problem;     // why it cannot run; empty when loaded
    std::string headerName;  // the gauge's name as its header gives it
};

class RunnerPool {
public:
    explicit RunnerPool(RunnerSettings settings = runnerSettings());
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
    // What one start and tick of a fresh load tell (JSON text). Throws GaugeFault or LoadError.
    std::string runDescription(const std::filesystem::path& file, const std::filesystem::path& libraryDir);
    void unload(GaugeId gauge);

    std::size_t runners() const;
    // The most memory the runner processes have held, all together (each process's own peak).
    std::uint64_t peakMemory() const;
    // The time the runners spent in gauge code in the last tick, all together.
    std::chrono::microseconds lastTickWork() const { return lastTickWork_; }

private:
    struct Member {
        std::filesystem::path file, libraryDir;
        std::string group;
        std::string headerName = {};
        std::string problem = {};  // why it stopped
        bool started = false;  // the panel has started it
        bool stopped() const { return !problem.empty(); }
    };
    struct Group {
        std::unique_ptr<RunnerProcess> process;
        std::vector<std::filesystem::path> reads;  // what the process was started to read
        std::vector<GaugeId> members;
    };

    std::string groupOf(GaugeId id, const std::filesystem::path& file) const;
    // The group's runner, started (and its members loaded and started again) where it is not running.
    RunnerProcess& runner(const std::string& group, std::vector<GaugeReport>& reports);
    // A request and its reply; when the runner ended, the gauge to blame is stopped and reported.
    std::optional<std::string> ask(const std::string& group, const std::string& request,
                                   std::vector<GaugeReport>& reports, std::optional<GaugeId> subject = {});
    void blame(Group& group, std::optional<GaugeId> subject, std::vector<GaugeReport>& reports);
    std::vector<GaugeReport> readReports(const std::string& reply, const std::string& group);
    // Stops every gauge of the group, whose runner can no longer be trusted.
    void distrust(const std::string& group, const std::string& why, std::vector<GaugeReport>& reports);
    RunnerProcess& scratch(const std::filesystem::path& file, const std::filesystem::path& libraryDir);
    std::string gaugesRequest(RunnerRequest kind, const std::vector<GaugeId>& gauges, const Variables& variables) const;
    // Loads a member into its group's runner; false when the runner ended.
    bool loadInto(Group& group, GaugeId id, std::vector<GaugeReport>& reports);
    void stop(GaugeId id, const std::string& problem, std::vector<GaugeReport>& reports);

    RunnerSettings settings_;
    RunnerLaunch launch_;
    Variables variables_;  // as last sent: a restarted runner starts its gauges with them
    GaugeId next_ = 1;
    std::map<GaugeId, Member> members_;
    std::map<std::string, Group> groups_;
    std::chrono::microseconds lastTickWork_{0};
    std::unique_ptr<RunnerProcess> scratch_;  // fresh loads for questions about a file
    std::vector<std::filesystem::path> scratchReads_;
};

}  // namespace host
