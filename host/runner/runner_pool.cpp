/*
 * Places gauges in runner processes, one for each group, and keeps the panel going when a runner
 * fails. Load puts a gauge in a group; start, tick and click make sure the groups' runners are up,
 * send each its request and collect the answers. Each failure passes through failed, which either
 * moves the libraries of a shared runner into groups of their own or stops the gauge to blame,
 * then starts runners again for those still running. Members, groups and the last variables are
 * kept here, so a new runner can be brought back to where the old one was.
 */
#include "host/runner/runner_pool.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host/reader/text.h"
#include "host/runner/gauge_fault.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The key a library is known by: one file, however it was named.
std::string libraryKey(const fs::path& file) {
    // For an existing file, "x.gau" and "sub/../x.gau" give the same key. If the path cannot be
    // resolved, the name as given serves as the key, so the lookup itself does not fail.
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(file, error);
    return (error ? file : canonical).string();
}

// Folders compare as they are spelled, so two spellings of one folder count as two.
bool contains(const std::vector<fs::path>& folders, const fs::path& folder) {
    return std::ranges::find(folders, folder) != folders.end();
}

// A file named without a folder lies in the working directory: ".", never the empty path.
fs::path folderOr(const fs::path& folder) { return folder.empty() ? fs::path(".") : folder; }

// What a runner reads for a gauge: the file's own folder, and the one it loads libraries from.
std::vector<fs::path> readsOf(const fs::path& file, const fs::path& libraryDir) {
    // With file "x.gau" and no library folder both become ".", and the list holds it once.
    const fs::path own = folderOr(file.parent_path()), libraries = folderOr(libraryDir);
    return own == libraries ? std::vector{own} : std::vector{own, libraries};
}

// "a.gau, b.gau and c.gau"
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// A shared runner's word that a gauge stopped, which only a runner of its own can confirm.
std::string said(const std::string& problem) { return "said \"" + printable(problem, kMaxText) + "\""; }

}  // namespace

// One mutable instance for the whole process. A pool copies its settings when it is built, so a
// later change here reaches only pools made afterwards.
RunnerSettings& runnerSettings() {
    static RunnerSettings settings;
    return settings;
}

RunnerPool::RunnerPool(RunnerSettings settings) : RunnerPool(settings, runnerLaunch()) {}

RunnerPool::RunnerPool(RunnerSettings settings, RunnerLaunch launch) : settings_(settings), launch_(std::move(launch)) {
    // The settings decide on the sandbox, whatever the launch passed in said. When it is wanted
    // but cannot be had, construction fails, so no pool quietly runs gauges without it.
    launch_.sandbox = settings.sandbox;
    if (const auto missing = settings.sandbox ? sandboxMissing() : std::nullopt)
        throw std::runtime_error("cannot sandbox gauge code here: " + *missing +
                                 "; install bubblewrap, or run gauges you trust unsandboxed with --no-sandbox");
}

RunnerPool::~RunnerPool() = default;

// A group stays in the map after its runner has gone, so groups without a process are not counted.
// Neither is the scratch runner.
std::size_t RunnerPool::runners() const {
    return std::size_t(std::ranges::count_if(groups_, [](const auto& g) { return g.second.process != nullptr; }));
}

// Adds up the figures of the present runners. Their peaks may lie at different times, so the sum
// can exceed what they held at any one moment, and a replaced runner's figure is gone.
std::uint64_t RunnerPool::peakMemory() const {
    std::uint64_t bytes = 0;
    for (const auto& [name, group] : groups_)
        if (group.process != nullptr) bytes += group.process->peakMemory();
    return bytes;
}

// A library that was once moved out keeps its own group whatever the isolation setting, so loading
// it again does not bring it back among the others.
std::string RunnerPool::groupOf(GaugeId id, const std::string& library) const {
    if (const auto own = ownGroup_.find(library); own != ownGroup_.end()) return own->second;
    switch (settings_.isolation) {
        case Isolation::Panel: return "panel";
        case Isolation::Library: return "library " + library;
        case Isolation::Gauge: return "gauge " + std::to_string(id);
    }
    return "panel";
}

// Counts libraries, not gauges: five placements of one file are not shared. Stopped members count
// too, since their group still lists them.
bool RunnerPool::shared(const Group& group) const {
    std::set<std::string> libraries;
    for (const GaugeId id : group.members) libraries.insert(members_.at(id).library);
    return libraries.size() > 1;
}

VariableUpdate RunnerPool::update(Group& group, const Variables& variables) {
    // NaN is unequal to itself, so a plain comparison would send a variable holding NaN again with
    // every request.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    VariableUpdate out{group.sentTo != group.process.get(), {}};
    if (!out.whole)
        for (const auto& [token, value] : group.sent.values())
            if (!variables.values().contains(token)) out.whole = true;  // one to forget: all of them again
    for (const auto& [token, value] : variables.values())
        if (out.whole || !group.sent.values().contains(token) || !same(group.sent.get(token), value))
            out.values.set(token, value);
    // The values count as sent as soon as the update is built. Each result must therefore go to
    // this group's runner; building one and dropping it would leave the runner with old values.
    group.sent = variables;
    group.sentTo = group.process.get();
    return out;
}

std::string RunnerPool::requestFor(Group& group, RunnerRequest kind, const std::vector<GaugeId>& gauges,
                                   const Variables& variables) {
    return encodeRequest(kind, GaugesRequest{update(group, variables), gauges});
}

// The first problem stands: a gauge that has already stopped gets neither a new text nor a second
// report.
void RunnerPool::stop(GaugeId id, const std::string& problem, std::vector<GaugeReport>& reports) {
    Member& member = members_.at(id);
    if (member.stopped()) return;
    member.problem = printable(problem, kMaxText);
    reports.push_back({.gauge = id, .problem = member.problem});
}

// True means a request is under way and takeLoad must fetch its reply. On false the failure has
// already been dealt with: a path too long to encode stops this gauge alone and leaves the runner
// untouched, while a failed send goes through failed.
bool RunnerPool::sendLoad(const std::string& name, GaugeId id, std::vector<GaugeReport>& reports) {
    const Member& member = members_.at(id);
    std::string message;
    try {
        message = encodeRequest(RunnerRequest::Load, LoadRequest{id, member.file.string(), member.libraryDir.string()});
    } catch (const WireError& error) {
        stop(id, member.file.string() + ": cannot be loaded: " + error.what(), reports);
        return false;
    }
    if (groups_.at(name).process->send(message)) return true;
    failed(name, Outcome::Ended, "", id, reports);
    return false;
}

// Must follow a successful sendLoad for the same gauge, as replies carry no id to match them by.
// If the runner ends here, this gauge is the subject that blame falls back on.
void RunnerPool::takeLoad(const std::string& name, GaugeId id, std::vector<GaugeReport>& reports) {
    Member& member = members_.at(id);
    const std::optional<std::string> reply = groups_.at(name).process->reply();
    if (!reply) return failed(name, Outcome::Ended, "", id, reports);
    LoadReply loaded;
    try {
        loaded = decode<LoadReply>(*reply);
    } catch (const WireError& error) {
        return failed(name, Outcome::Malformed, std::string("sent a malformed reply (") + error.what() + ")", id,
                      reports);
    }
    member.headerName = printable(loaded.headerName, kMaxText);
    if (loaded.problem.empty()) return;
    if (shared(groups_.at(name))) {
        // Another library's code may have said it: the library tries again in a runner of its own.
        std::vector<GaugeId> placements;
        for (const GaugeId other : groups_.at(name).members)
            if (members_.at(other).library == member.library) placements.push_back(other);
        moveOut(name, placements, "its load was refused in the runner it shared with other libraries");
        // moveOut has changed member.group, so this starts the new group's runner. That group
        // holds a single library, so a second refusal is not shared and stops the gauge below.
        return runners({member.group}, reports);
    }
    stop(id, loaded.problem, reports);
}

void RunnerPool::loadSideBySide(std::map<std::string, std::vector<GaugeId>> pending, std::vector<GaugeReport>& reports) {
    // The runner each list was made for: one that failed meanwhile has started again with its gauges loaded.
    std::map<std::string, const RunnerProcess*> made;
    for (const auto& [name, ids] : pending) made[name] = groups_.at(name).process.get();
    // Each round sends at most one load to each runner and then takes the replies. With lists A
    // [1, 2, 3] and B [4], round one loads 1 and 4 together, round two loads 2 and round three 3,
    // so B does not wait for all of A.
    for (bool more = true; more;) {
        more = false;
        std::vector<std::pair<std::string, GaugeId>> asked;
        for (auto& [name, ids] : pending) {
            const Group& group = groups_.at(name);
            if (group.process == nullptr || group.process.get() != made[name]) ids.clear();
            if (ids.empty()) continue;
            const GaugeId id = ids.front();
            ids.erase(ids.begin());
            more = more || !ids.empty();
            // A failure earlier in this call may have moved the gauge to another group or stopped
            // it, so both are checked again just before sending.
            if (members_.at(id).group == name && !members_.at(id).stopped() && sendLoad(name, id, reports))
                asked.emplace_back(name, id);
        }
        for (const auto& [name, id] : asked)
            if (groups_.at(name).process.get() == made[name]) takeLoad(name, id, reports);
    }
}

// Brings up a runner for each named group that lacks one and has a gauge still running, loads
// those gauges and restarts the ones already started. A group may still be without a process
// afterwards, so callers must check for null.
void RunnerPool::runners(const std::vector<std::string>& names, std::vector<GaugeReport>& reports) {
    const auto runs = [&](GaugeId id) { return !members_.at(id).stopped(); };
    // Every runner that is not running starts at once; then the loads, one a runner at a time, side by side.
    std::map<std::string, std::vector<GaugeId>> pending;
    for (const std::string& name : names) {
        Group& group = groups_[name];
        if (group.process != nullptr || runnersInterrupted() || std::ranges::none_of(group.members, runs)) continue;
        // The folders are gathered again from all current members, because a runner's folders are
        // fixed in its launch and gauges may have joined or left since the last one.
        group.reads.clear();
        for (const GaugeId id : group.members)
            for (const fs::path& folder : readsOf(members_.at(id).file, members_.at(id).libraryDir))
                if (!contains(group.reads, folder)) group.reads.push_back(folder);
        RunnerLaunch launch = launch_;
        launch.reads = group.reads;
        group.process = std::make_unique<RunnerProcess>(launch, settings_.limits);
        for (const GaugeId id : group.members)
            if (runs(id)) pending[name].push_back(id);
    }
    std::map<std::string, const RunnerProcess*> made;
    for (const auto& [name, ids] : pending) made[name] = groups_.at(name).process.get();
    loadSideBySide(pending, reports);
    // The gauges the panel had started start again, side by side.
    std::vector<std::string> asked;
    for (const auto& [name, ids] : pending) {
        Group& group = groups_.at(name);
        if (group.process.get() != made[name] || group.process == nullptr) continue;
        std::vector<GaugeId> restart;
        for (const GaugeId id : group.members)
            if (members_.at(id).started && runs(id)) restart.push_back(id);
        if (restart.empty()) continue;
        // The last variables given to start, tick or click are used, which is why those store them
        // before they ask for a runner.
        group.process->send(requestFor(group, RunnerRequest::Start, restart, variables_));
        asked.push_back(name);
    }
    collectReports(asked, reports);
}

// Null when the runner could not be kept up: runners were interrupted, no gauge of the group still
// runs, or its gauges were moved out.
RunnerProcess* RunnerPool::runner(const std::string& name, std::vector<GaugeReport>& reports) {
    runners({name}, reports);
    return groups_[name].process.get();
}

// The requests must already have gone to all the named runners, so they work at the same time
// while the answers are awaited in turn.
void RunnerPool::collectReports(const std::vector<std::string>& asked, std::vector<GaugeReport>& reports) {
    for (const std::string& name : asked) {
        Group& group = groups_.at(name);
        const std::optional<std::string> reply = group.process != nullptr ? group.process->reply() : std::nullopt;
        if (!reply)
            failed(name, Outcome::Ended, "", std::nullopt, reports);
        else
            takeReports(name, *reply, reports);
    }
}

// Only changes the bookkeeping and adds a note; the caller starts the new runners. The ids must be
// a list apart from the group's own members, since that list shrinks during the loop.
void RunnerPool::moveOut(const std::string& name, const std::vector<GaugeId>& ids, const std::string& why) {
    std::vector<std::string> moved;
    for (const GaugeId id : ids) {
        Member& member = members_.at(id);
        // emplace keeps an existing entry, so further placements of the same library join the
        // group the first one made.
        const std::string own = ownGroup_.emplace(member.library, "own " + member.library).first->second;
        std::erase(groups_.at(name).members, id);
        groups_[own].members.push_back(id);
        member.group = own;
        const std::string file = member.file.filename().string();
        if (std::ranges::find(moved, file) == moved.end()) moved.push_back(file);
    }
    notes_.push_back(listed(moved) + (moved.size() == 1 ? " now runs" : " now run each") +
                     " in a runner of its own: " + why + "; only what happens there is reported");
}

// Starting runners can fail again and lead back here, but this comes to an end: a shared group is
// split into groups of one library, and any other failure stops at least one gauge that was still
// running.
void RunnerPool::failed(const std::string& name, Outcome outcome, const std::string& why,
                        std::optional<GaugeId> subject, std::vector<GaugeReport>& reports) {
    Group& group = groups_.at(name);
    // The claim and the way the runner ended are read from the process object, so both must be
    // taken before the reset below destroys it.
    const CallClaim claim = group.process != nullptr ? group.process->claim() : CallClaim{};
    const std::string ended = outcome == Outcome::Ended && group.process != nullptr ? group.process->ended() : why;
    group.process.reset();
    std::vector<GaugeId> running;
    for (const GaugeId id : group.members)
        if (!members_.at(id).stopped()) running.push_back(id);
    if (shared(group)) {
        moveOut(name, running,
                "the runner they shared " + ended + ", and a runner shared by several libraries cannot show whose "
                "code did it");
        // Several placements of one library now share a group, so the set names each group once
        // and all the new runners start together.
        std::set<std::string> groups;
        for (const GaugeId id : running) groups.insert(members_.at(id).group);
        return runners({groups.begin(), groups.end()}, reports);
    }
    if (outcome == Outcome::Malformed) {
        // A runner that garbles its answers has been written over: none of its gauges runs on.
        for (const GaugeId id : running)
            stop(id, members_.at(id).file.string() + ": the runner process " + ended, reports);
        return;
    }
    blame(group, claim, ended, subject, reports);
    runner(name, reports);  // the others start afresh
}

// Picks whom to stop when a runner of one library ended. A claim naming a running member wins over
// the subject, the gauge the request was about. With neither, as when a tick ends without a usable
// claim, no single gauge can be named and all running members stop.
void RunnerPool::blame(Group& group, const CallClaim& claim, const std::string& ended, std::optional<GaugeId> subject,
                       std::vector<GaugeReport>& reports) {
    const auto runs = [&](GaugeId id) {
        return std::ranges::find(group.members, id) != group.members.end() && !members_.at(id).stopped();
    };
    // The call mark is the runner's own claim: believed only for a gauge this runner holds.
    std::optional<GaugeId> culprit = runs(claim.gauge) ? std::optional(claim.gauge) : subject;
    if (culprit && !runs(*culprit)) culprit.reset();
    if (!culprit) {
        for (const GaugeId id : std::vector(group.members))
            if (runs(id)) stop(id, members_.at(id).file.string() + ": the runner process " + ended, reports);
        return;
    }
    // The call is quoted only if the claim is about the gauge being stopped; when the subject was
    // chosen instead, the claimed call would be pinned on the wrong gauge.
    const std::string call =
        claim.gauge == *culprit && !claim.kind.empty() ? claim.kind + " at image+" + hex(claim.function) + ": " : "";
    stop(*culprit, members_.at(*culprit).file.string() + ": " + call + "the runner process " + ended, reports);
}

// The whole reply is checked before any of it is used. One report for a gauge of another group
// makes it malformed, so a runner cannot stop or change gauges that it does not hold.
bool RunnerPool::takeReports(const std::string& name, const std::string& reply, std::vector<GaugeReport>& reports) {
    TickReply answer;
    try {
        answer = decode<TickReply>(reply);
        for (const GaugeReport& report : answer.reports) {
            const auto member = members_.find(report.gauge);
            if (member == members_.end() || member->second.group != name)
                throw WireError("a report for no gauge of this runner");
        }
    } catch (const WireError& error) {
        failed(name, Outcome::Malformed, std::string("sent a malformed reply (") + error.what() + ")", std::nullopt,
               reports);
        return false;
    }
    const auto stopping =
        std::ranges::find_if(answer.reports, [](const GaugeReport& r) { return !r.problem.empty(); });
    // In a shared runner one problem discards the entire reply, the other gauges' reports
    // included; they are started again in their new groups and report from there.
    if (stopping != answer.reports.end() && shared(groups_.at(name))) {
        failed(name, Outcome::Reported, said(stopping->problem), std::nullopt, reports);
        return false;
    }
    // Adds up over all runners that answer. Since they work side by side, the sum is time worked
    // and can exceed the time that passed.
    lastTickWork_ += std::chrono::microseconds(answer.spentMicroseconds);
    for (GaugeReport& report : answer.reports) {
        if (!report.problem.empty()) {
            Member& member = members_.at(report.gauge);
            if (member.stopped()) continue;
            member.problem = report.problem = printable(report.problem, kMaxText);
        }
        reports.push_back(std::move(report));
    }
    return true;
}

Loaded RunnerPool::load(const fs::path& file, const fs::path& libraryDir) {
    const GaugeId id = next_++;
    const std::string library = libraryKey(file);
    const std::string name = groupOf(id, library);
    members_[id] = {file, libraryDir, library, name};
    Group& group = groups_[name];
    group.members.push_back(id);
    std::vector<GaugeReport> reports;
    const std::vector<fs::path> reads = readsOf(file, libraryDir);
    // A runner's folders are set at launch, so a gauge from a folder outside them needs a new
    // process. runner below then loads the earlier members again along with this one.
    if (group.process != nullptr &&
        !std::ranges::all_of(reads, [&](const fs::path& f) { return contains(group.reads, f); }))
        group.process.reset();  // a new folder to read
    if (group.process == nullptr)
        runner(name, reports);  // which loads every member, this one too
    else
        loadSideBySide({{name, {id}}}, reports);
    // Read only after loading, because a failure on the way may have stopped the gauge and set its
    // problem. An empty problem means it loaded.
    const Member& member = members_.at(id);
    return {id, member.problem, member.headerName};
}

std::vector<GaugeReport> RunnerPool::start(const std::vector<GaugeId>& gauges, const Variables& variables) {
    variables_ = variables;
    // Marked before asking, so a runner that has to be replaced during the request knows to start
    // these gauges again. An unknown id throws std::out_of_range here, whereas ask skips it.
    for (const GaugeId id : gauges) members_.at(id).started = true;
    return ask(RunnerRequest::Start, gauges, variables);
}

std::vector<GaugeReport> RunnerPool::tick(const std::vector<GaugeId>& gauges, const Variables& variables) {
    variables_ = variables;
    // Cleared before the request because takeReports only adds to it.
    lastTickWork_ = {};
    return ask(RunnerRequest::Tick, gauges, variables);
}

std::vector<GaugeReport> RunnerPool::ask(RunnerRequest kind, const std::vector<GaugeId>& gauges,
                                         const Variables& variables) {
    std::map<std::string, std::vector<GaugeId>> byGroup;
    // Unknown and stopped gauges are left out without a report. The rest are grouped so that each
    // runner gets a single request with all its gauges.
    for (const GaugeId id : gauges)
        if (const auto member = members_.find(id); member != members_.end() && !member->second.stopped())
            byGroup[member->second.group].push_back(id);
    std::vector<GaugeReport> reports;
    std::vector<std::string> names;
    for (const auto& [name, ids] : byGroup) names.push_back(name);
    runners(names, reports);
    // Every runner at once, then each answer; a runner that ended is found when its answer is awaited.
    std::vector<std::string> asked;
    for (const auto& [name, ids] : byGroup)
        if (RunnerProcess* process = groups_.at(name).process.get()) {
            process->send(requestFor(groups_.at(name), kind, ids, variables));
            asked.push_back(name);  // a runner the request did not reach has ended, and says how at its answer
        }
    collectReports(asked, reports);
    return reports;
}

// Problems of the clicked gauge come back in the reply; what happens to others when runners start
// again goes to restarts. The loop goes round at most once more, because a failure in a shared
// runner moves the gauge to its library's own group, where the next failure is final.
ClickReply RunnerPool::click(GaugeId gauge, std::int64_t x, std::int64_t y, std::uint32_t flags,
                             const Variables& variables, std::vector<GaugeReport>& restarts) {
    variables_ = variables;
    // A click that a shared runner fails is clicked again where the gauge then runs, on its own.
    for (;;) {
        const Member& member = members_.at(gauge);
        if (member.stopped()) return {.problem = member.problem};
        // A copy, since failed may move the gauge and overwrite member.group while the old name is
        // still in use.
        const std::string name = member.group;
        RunnerProcess* process = runner(name, restarts);
        if (process == nullptr || member.stopped()) return {.problem = member.problem};
        // Asked before the request: once failed has moved the members out, the old group would no
        // longer count as shared and the click would not be tried again.
        const bool sharedRunner = shared(groups_.at(name));
        const std::optional<std::string> reply = process->request(
            encodeRequest(RunnerRequest::Click, ClickRequest{update(groups_.at(name), variables), gauge, x, y, flags}));
        if (!reply) {
            failed(name, Outcome::Ended, "", gauge, restarts);
            if (sharedRunner) continue;
            return {.problem = members_.at(gauge).problem};
        }
        ClickReply answer;
        try {
            answer = decode<ClickReply>(*reply);
        } catch (const WireError& error) {
            failed(name, Outcome::Malformed, std::string("sent a malformed reply (") + error.what() + ")", gauge,
                   restarts);
            if (sharedRunner) continue;
            return {.problem = members_.at(gauge).problem};
        }
        if (answer.problem.empty()) return answer;
        if (sharedRunner) {
            failed(name, Outcome::Reported, said(answer.problem), gauge, restarts);
            continue;
        }
        // The gauge ran with no other library here, so its word is accepted and it stops. The
        // reply carries the problem, and no report is added to restarts.
        members_.at(gauge).problem = answer.problem = printable(answer.problem, kMaxText);
        return answer;
    }
}

// The scratch runner is reused between questions, and its folders only grow. Asking about folder A
// and then B replaces it with one that reads both; asking about A again keeps it. The reference
// lasts only until the runner is next replaced or reset.
RunnerProcess& RunnerPool::scratch(const fs::path& file, const fs::path& libraryDir) {
    for (const fs::path& folder : readsOf(file, libraryDir))
        if (!contains(scratchReads_, folder)) {
            scratchReads_.push_back(folder);
            scratch_.reset();
        }
    if (scratch_ == nullptr || !scratch_->running()) {
        RunnerLaunch launch = launch_;
        launch.reads = scratchReads_;
        scratch_ = std::make_unique<RunnerProcess>(launch, settings_.limits);
    }
    return *scratch_;
}

// Fresh loads in a runner of their own: whatever they do stops no placed gauge.
std::vector<AreaEvents> RunnerPool::areaEvents(const fs::path& file, const fs::path& libraryDir) {
    try {
        const auto reply = scratch(file, libraryDir)
                               .request(encodeRequest(RunnerRequest::AreaEvents,
                                                      FileRequest{file.string(), libraryDir.string()}));
        if (reply) return decode<std::vector<AreaEvents>>(*reply);
    } catch (const WireError&) {
        // After a malformed reply the runner is not used again. The caller gets an empty list, the
        // same as for a gauge without click areas.
        scratch_.reset();
    }
    return {};
}

// Uses a new runner for each call, so no earlier load can colour the facts. Unlike areaEvents it
// reports failure by throwing GaugeFault, and the facts it returns have an empty problem.
RunFacts RunnerPool::runFacts(const fs::path& file, const fs::path& libraryDir) {
    RunnerLaunch launch = launch_;
    launch.reads = readsOf(file, libraryDir);
    RunnerProcess process(launch, settings_.limits);
    const auto reply =
        process.request(encodeRequest(RunnerRequest::RunFacts, FileRequest{file.string(), libraryDir.string()}));
    if (!reply) {
        const CallClaim claim = process.claim();
        throw GaugeFault(file.string() + ": " + (claim.kind.empty() ? "" : claim.kind + ": ") +
                         "the runner process " + process.ended());
    }
    try {
        RunFacts facts = decode<RunFacts>(*reply);
        if (!facts.problem.empty()) throw GaugeFault(printable(facts.problem, kMaxText));
        return facts;
    } catch (const WireError& error) {
        throw GaugeFault(file.string() + ": the runner process sent a malformed reply (" + error.what() + ")");
    }
}

// An unknown gauge is ignored. The runner is asked only about a gauge that has not stopped. The
// group stays even when its last member leaves, along with any runner it has, and a library's own
// group is remembered.
void RunnerPool::unload(GaugeId gauge) {
    const auto found = members_.find(gauge);
    if (found == members_.end()) return;
    Group& group = groups_.at(found->second.group);
    if (group.process != nullptr && !found->second.stopped()) {
        // A runner that ends here starts afresh with the others when next asked.
        if (!group.process->request(encodeRequest(RunnerRequest::Unload, UnloadRequest{gauge})))
            group.process.reset();
    }
    std::erase(group.members, gauge);
    members_.erase(found);
}

}  // namespace host
