#include "host/runner/runner_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "host/reader/load_error.h"
#include "host/reader/text.h"
#include "host/runner/gauge_fault.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::string request(RunnerRequest kind, const std::function<void(WireWriter&)>& fields = {}) {
    WireWriter out;
    out.u8(static_cast<std::uint8_t>(kind));
    if (fields) fields(out);
    return out.bytes();
}

std::string fileRequest(RunnerRequest kind, const fs::path& file, const fs::path& libraryDir) {
    return request(kind, [&](WireWriter& out) {
        out.text(file.string());
        out.text(libraryDir.string());
    });
}

// The key a library is known by: one file, however it was named.
std::string libraryKey(const fs::path& file) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(file, error);
    return (error ? file : canonical).string();
}

bool contains(const std::vector<fs::path>& folders, const fs::path& folder) {
    return std::ranges::find(folders, folder) != folders.end();
}

// A file named without a folder lies in the working directory: ".", never the empty path.
fs::path folderOr(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// What a runner reads for a gauge: the file's own folder, and the one it loads libraries from.
std::vector<fs::path> readsOf(const fs::path& file, const fs::path& libraryDir) {
    const fs::path own = folderOr(file.parent_path()), libraries = folderOr(libraryDir);
    return own == libraries ? std::vector{own} : std::vector{own, libraries};
}

}  // namespace

RunnerSettings& runnerSettings() {
    static RunnerSettings settings;
    return settings;
}

RunnerPool::RunnerPool(RunnerSettings settings) : settings_(settings), launch_(runnerLaunch()) {
    launch_.sandbox = settings.sandbox;
    if (const auto missing = settings.sandbox ? sandboxMissing() : std::nullopt)
        throw std::runtime_error("cannot sandbox gauge code here: " + *missing +
                                 "; install bubblewrap, or run gauges you trust unsandboxed with --no-sandbox");
}

RunnerPool::~RunnerPool() = default;

std::size_t RunnerPool::runners() const {
    return std::size_t(std::ranges::count_if(groups_, [](const auto& g) { return g.second.process != nullptr; }));
}

std::uint64_t RunnerPool::peakMemory() const {
    std::uint64_t bytes = 0;
    for (const auto& [name, group] : groups_)
        if (group.process != nullptr) bytes += group.process->peakMemory();
    return bytes;
}

std::string RunnerPool::groupOf(GaugeId id, const fs::path& file) const {
    switch (settings_.isolation) {
        case Isolation::Panel: return "panel";
        case Isolation::Library: return "library " + libraryKey(file);
        case Isolation::Gauge: return "gauge " + std::to_string(id);
    }
    return "panel";
}

std::string RunnerPool::gaugesRequest(RunnerRequest kind, const std::vector<GaugeId>& gauges,
                                      const Variables& variables) const {
    return request(kind, [&](WireWriter& out) {
        putVariables(out, variables);
        out.u32(std::uint32_t(gauges.size()));
        for (const GaugeId id : gauges) out.u32(id);
    });
}

void RunnerPool::stop(GaugeId id, const std::string& problem, std::vector<GaugeReport>& reports) {
    Member& member = members_.at(id);
    if (member.stopped()) return;
    member.problem = printable(problem, kMaxText);
    reports.push_back({.gauge = id, .problem = member.problem});
}

bool RunnerPool::loadInto(Group& group, GaugeId id, std::vector<GaugeReport>& reports) {
    Member& member = members_.at(id);
    const std::optional<std::string> reply = group.process->request(request(RunnerRequest::Load, [&](WireWriter& out) {
        out.u32(id);
        out.text(member.file.string());
        out.text(member.libraryDir.string());
    }));
    if (!reply) {
        blame(group, id, reports);
        return false;
    }
    try {
        WireReader in(*reply);
        const std::string problem = in.text(kMaxText);
        member.headerName = in.text(kMaxText);
        if (!problem.empty()) stop(id, problem, reports);
    } catch (const WireError& error) {
        distrust(member.group, std::string("sent a malformed reply (") + error.what() + ")", reports);
        return false;
    }
    return true;
}

RunnerProcess& RunnerPool::runner(const std::string& name, std::vector<GaugeReport>& reports) {
    Group& group = groups_[name];
    // Each pass ends with a running runner or one more gauge stopped, so this ends.
    while (group.process == nullptr) {
        group.reads.clear();
        for (const GaugeId id : group.members)
            for (const fs::path& folder : readsOf(members_.at(id).file, members_.at(id).libraryDir))
                if (!contains(group.reads, folder)) group.reads.push_back(folder);
        RunnerLaunch launch = launch_;
        launch.reads = group.reads;
        group.process = std::make_unique<RunnerProcess>(launch, settings_.watchdog);
        std::vector<GaugeId> restart;
        bool ended = false;
        for (const GaugeId id : group.members) {
            if (members_.at(id).stopped()) continue;
            if (!loadInto(group, id, reports)) {
                ended = true;
                break;
            }
            if (members_.at(id).started && !members_.at(id).stopped()) restart.push_back(id);
        }
        if (ended || restart.empty()) continue;
        const std::optional<std::string> reply =
            group.process->request(gaugesRequest(RunnerRequest::Start, restart, variables_));
        if (!reply) {
            blame(group, std::nullopt, reports);
            continue;
        }
        for (GaugeReport& report : readReports(*reply, name)) reports.push_back(std::move(report));
    }
    return *group.process;
}

void RunnerPool::blame(Group& group, std::optional<GaugeId> subject, std::vector<GaugeReport>& reports) {
    const CallClaim claim = group.process->claim();
    const std::string ended = group.process->ended();
    group.process.reset();
    const auto runs = [&](GaugeId id) {
        return std::ranges::find(group.members, id) != group.members.end() && !members_.at(id).stopped();
    };
    // The call mark is the runner's own claim: believed only for a gauge this runner holds.
    std::optional<GaugeId> culprit = runs(claim.gauge) ? std::optional(claim.gauge) : subject;
    if (culprit && !runs(*culprit)) culprit.reset();
    if (!culprit) {
        // Nothing says whose code did it: none of the runner's gauges can be trusted to run on.
        for (const GaugeId id : group.members)
            if (runs(id)) stop(id, members_.at(id).file.string() + ": the runner process " + ended, reports);
        return;
    }
    const std::string call =
        claim.gauge == *culprit && !claim.kind.empty() ? claim.kind + " at image+" + hex(claim.function) + ": " : "";
    stop(*culprit, members_.at(*culprit).file.string() + ": " + call + "the runner process " + ended, reports);
}

void RunnerPool::distrust(const std::string& name, const std::string& why, std::vector<GaugeReport>& reports) {
    Group& group = groups_.at(name);
    for (const GaugeId id : group.members)
        stop(id, members_.at(id).file.string() + ": the runner process " + why, reports);
    group.process.reset();
}

std::optional<std::string> RunnerPool::ask(const std::string& group, const std::string& message,
                                           std::vector<GaugeReport>& reports, std::optional<GaugeId> subject) {
    RunnerProcess& process = runner(group, reports);
    if (std::optional<std::string> reply = process.request(message)) return reply;
    blame(groups_.at(group), subject, reports);
    return std::nullopt;
}

std::vector<GaugeReport> RunnerPool::readReports(const std::string& reply, const std::string& group) {
    std::vector<GaugeReport> reports;
    try {
        WireReader in(reply);
        const std::uint32_t n = in.count(kMaxLayers * 64, 4, "reports");
        for (std::uint32_t i = 0; i < n; ++i) {
            GaugeReport report = getReport(in);
            const auto member = members_.find(report.gauge);
            if (member == members_.end() || member->second.group != group) throw WireError("a report for no gauge");
            if (!report.problem.empty()) {
                member->second.problem = report.problem = printable(report.problem, kMaxText);
            }
            reports.push_back(std::move(report));
        }
        if (!in.done()) throw WireError("a reply longer than it says");
    } catch (const WireError& error) {
        // A runner that garbles its answers has been written over: none of its gauges runs on.
        distrust(group, std::string("sent a malformed reply (") + error.what() + ")", reports);
    }
    return reports;
}

Loaded RunnerPool::load(const fs::path& file, const fs::path& libraryDir) {
    const GaugeId id = next_++;
    const std::string name = groupOf(id, file);
    members_[id] = {file, libraryDir, name};
    Group& group = groups_[name];
    group.members.push_back(id);
    std::vector<GaugeReport> reports;
    const std::vector<fs::path> reads = readsOf(file, libraryDir);
    if (group.process != nullptr &&
        !std::ranges::all_of(reads, [&](const fs::path& f) { return contains(group.reads, f); }))
        group.process.reset();  // a new folder to read
    if (group.process == nullptr)
        runner(name, reports);  // which loads every member, this one too
    else if (!loadInto(group, id, reports))
        runner(name, reports);
    const Member& member = members_.at(id);
    return {id, member.problem, member.headerName};
}

std::vector<GaugeReport> RunnerPool::start(const std::vector<GaugeId>& gauges, const Variables& variables) {
    variables_ = variables;
    std::map<std::string, std::vector<GaugeId>> byGroup;
    for (const GaugeId id : gauges) {
        Member& member = members_.at(id);
        member.started = true;
        if (!member.stopped()) byGroup[member.group].push_back(id);
    }
    std::vector<GaugeReport> reports;
    for (const auto& [group, ids] : byGroup) {
        if (const std::optional<std::string> reply =
                ask(group, gaugesRequest(RunnerRequest::Start, ids, variables), reports)) {
            for (GaugeReport& report : readReports(*reply, group)) reports.push_back(std::move(report));
        } else {
            runner(group, reports);  // the others start afresh in a new runner
        }
    }
    return reports;
}

std::vector<GaugeReport> RunnerPool::tick(const std::vector<GaugeId>& gauges, const Variables& variables) {
    variables_ = variables;
    std::map<std::string, std::vector<GaugeId>> byGroup;
    for (const GaugeId id : gauges)
        if (const auto member = members_.find(id); member != members_.end() && !member->second.stopped())
            byGroup[member->second.group].push_back(id);
    std::vector<GaugeReport> reports;
    lastTickWork_ = {};
    // Every runner at once, then each answer.
    std::vector<std::string> asked;
    for (const auto& [name, ids] : byGroup) {
        // A runner that ended is found when its answer is read.
        runner(name, reports).send(gaugesRequest(RunnerRequest::Tick, ids, variables));
        asked.push_back(name);
    }
    for (const std::string& name : asked) {
        Group& group = groups_.at(name);
        std::optional<std::string> reply = group.process != nullptr ? group.process->reply() : std::nullopt;
        if (!reply) {
            if (group.process != nullptr) blame(group, std::nullopt, reports);
            runner(name, reports);  // the others start afresh
            continue;
        }
        if (reply->size() < 4) {
            distrust(name, "sent a malformed reply (a message ends short)", reports);
            continue;
        }
        std::uint32_t spent = 0;
        std::memcpy(&spent, reply->data(), sizeof spent);
        lastTickWork_ += std::chrono::microseconds(spent);
        for (GaugeReport& report : readReports(reply->substr(4), name)) reports.push_back(std::move(report));
    }
    return reports;
}

ClickReply RunnerPool::click(GaugeId gauge, std::int64_t x, std::int64_t y, std::uint32_t flags,
                             const Variables& variables, std::vector<GaugeReport>& restarts) {
    variables_ = variables;
    const Member& member = members_.at(gauge);
    if (member.stopped()) return {.problem = member.problem};
    const std::string message = request(RunnerRequest::Click, [&](WireWriter& out) {
        putVariables(out, variables);
        out.u32(gauge);
        out.i64(x);
        out.i64(y);
        out.u32(flags);
    });
    const std::string group = member.group;
    const std::optional<std::string> reply = ask(group, message, restarts, gauge);
    if (!reply) {
        runner(group, restarts);
        return {.problem = members_.at(gauge).problem};
    }
    try {
        WireReader in(*reply);
        ClickReply answer = getClick(in);
        if (!answer.problem.empty()) members_.at(gauge).problem = answer.problem = printable(answer.problem, kMaxText);
        return answer;
    } catch (const WireError& error) {
        distrust(group, std::string("sent a malformed reply (") + error.what() + ")", restarts);
        return {.problem = members_.at(gauge).problem};
    }
}

RunnerProcess& RunnerPool::scratch(const fs::path& file, const fs::path& libraryDir) {
    for (const fs::path& folder : readsOf(file, libraryDir))
        if (!contains(scratchReads_, folder)) {
            scratchReads_.push_back(folder);
            scratch_.reset();
        }
    if (scratch_ == nullptr || !scratch_->running()) {
        RunnerLaunch launch = launch_;
        launch.reads = scratchReads_;
        scratch_ = std::make_unique<RunnerProcess>(launch, settings_.watchdog);
    }
    return *scratch_;
}

// Fresh loads in a runner of their own: whatever they do stops no placed gauge.
std::vector<AreaEvents> RunnerPool::areaEvents(const fs::path& file, const fs::path& libraryDir) {
    const auto reply = scratch(file, libraryDir).request(fileRequest(RunnerRequest::AreaEvents, file, libraryDir));
    if (!reply) return {};
    try {
        WireReader in(*reply);
        return getAreaEvents(in);
    } catch (const WireError&) {
        scratch_.reset();
        return {};
    }
}

std::string RunnerPool::runDescription(const fs::path& file, const fs::path& libraryDir) {
    RunnerProcess& process = scratch(file, libraryDir);
    const auto reply = process.request(fileRequest(RunnerRequest::RunDescription, file, libraryDir));
    if (!reply) {
        const CallClaim claim = process.claim();
        throw GaugeFault(file.string() + ": " + (claim.kind.empty() ? "" : claim.kind + ": ") +
                         "the runner process " + process.ended());
    }
    try {
        WireReader in(*reply);
        const std::string problem = printable(in.text(kMaxText), kMaxText);
        if (!problem.empty()) throw GaugeFault(problem);
        return in.text(kMaxMessage);
    } catch (const WireError& error) {
        scratch_.reset();
        throw GaugeFault(file.string() + ": the runner process sent a malformed reply (" + error.what() + ")");
    }
}

void RunnerPool::unload(GaugeId gauge) {
    const auto found = members_.find(gauge);
    if (found == members_.end()) return;
    Group& group = groups_.at(found->second.group);
    if (group.process != nullptr && !found->second.stopped()) {
        // A runner that ends here starts afresh with the others when next asked.
        if (!group.process->request(request(RunnerRequest::Unload, [&](WireWriter& out) { out.u32(gauge); })))
            group.process.reset();
    }
    std::erase(group.members, gauge);
    members_.erase(found);
}

}  // namespace host
