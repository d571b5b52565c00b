/*
 * Serves requests one at a time: the first byte picks the kind, the body is decoded, gauge code
 * runs, and an encoded reply goes back. Loaded gauges are held by id and share one variable store,
 * which requests update before gauge code runs. Start and tick pass through runEach and run, which
 * report only what changed since the last report. Once a held gauge fails, later starts, ticks and
 * clicks skip it until it is loaded again. Area events and run facts use short-lived loads with
 * variables of their own, leaving the held gauges untouched.
 */
#include "host/execution/runner_service.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <chrono>
#include <map>
#include <memory>

#include "host/execution/call_marker.h"
#include "host/execution/containment.h"
#include "host/execution/gauge_scene.h"
#include "host/execution/loaded_gauge.h"
#include "host/execution/run_facts.h"
#include "host/reader/bitmap_format.h"
#include "host/runner/runner_messages.h"

namespace host {
namespace {

// A loaded gauge and what was last reported of it. A non-empty problem lasts as long as this load.
// The last scene and tokens are kept to compare with the next ones, so that unchanged ones are not
// sent again.
struct HeldGauge {
    std::unique_ptr<LoadedGauge> gauge;
    std::string problem;
    std::optional<Scene> reported;
    std::vector<std::uint32_t> reportedTokens;
};

// NaN never equals itself, so without the second test a layer whose value is NaN would make its
// scene look changed on every tick.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Layer values count besides the picture: a value that moves without changing the picture still
// makes a new report.
bool sameScene(const Scene& a, const Scene& b) {
    return a.samePicture(b) && std::ranges::equal(a.layers, b.layers, [](const Layer& x, const Layer& y) {
               return sameValue(x.value, y.value) && sameValue(x.valueY, y.valueY);
           });
}

// A problem names its gauge, however deep it was found.
std::string named(const LoadedGauge& gauge, const std::string& problem) {
    return problem.starts_with(gauge.name() + ": ") ? problem : gauge.name() + ": " + problem;
}

// The calls the gauge made since it had made `before` in all (as many as are still kept).
CallLog callsSince(const LoadedGauge& gauge, std::uint64_t before) {
    const std::uint64_t made = gauge.callsMade() - before;
    // The log may hold fewer calls than were made: with 10 calls before, 15 now and 3 kept, made
    // is 5 and the last 3 are returned.
    const std::size_t kept = std::min<std::uint64_t>(made, gauge.calls.size());
    return {gauge.calls.end() - std::ptrdiff_t(kept), gauge.calls.end()};
}

// The face's size from the root bitmap's header.
std::pair<std::int64_t, std::int64_t> faceSize(const LoadedGauge& gauge) {
    const Resource* bitmap = gauge.image().file().findResource(kBitmapResource, gauge.root()->bitmapId);
    // A face of 0 by 0 contains no point, so areaEvents then clicks nothing.
    if (bitmap == nullptr) return {0, 0};
    const BitmapFormat format = readBitmapFormat(bitmap->data);
    return {format.width, format.height};
}

// Copies the cursor and flags out of the area's rect, so the box can outlive the gauge, as
// areaEvents needs.
AreaBox boxOf(const ClickableArea& area) {
    return {area.x, area.y, area.width, area.height, area.rect->cursor, area.rect->mouseFlags};
}

class Runner {
public:
    explicit Runner(std::uint64_t memory) : memory_(memory) {}
    std::string answer(std::string_view request);

private:
    LoadReply load(const LoadRequest& request);
    TickReply start(const GaugesRequest& request);
    TickReply tick(const GaugesRequest& request);
    ClickReply click(const ClickRequest& request);
    std::vector<AreaEvents> areaEvents(const FileRequest& request);

    // Runs `work` on the gauge; a fault or a bad record stops it. Then its report.
    template <typename Work>
    GaugeReport run(std::uint32_t id, HeldGauge& held, Work&& work);
    template <typename Work>
    TickReply runEach(const GaugesRequest& request, Work&& work);
    void take(const VariableUpdate& update);

    std::uint64_t memory_;  // what the runner may hold, gauges and all
    // The gauges keep this same pointer from load on, so updates must change the object it points
    // to and not replace it.
    std::shared_ptr<Variables> variables_ = std::make_shared<Variables>();
    std::map<std::uint32_t, HeldGauge> gauges_;
};

template <typename Work>
GaugeReport Runner::run(std::uint32_t id, HeldGauge& held, Work&& work) {
    GaugeReport report{.gauge = id};
    // The problem was reported when it arose; the empty report returned here is dropped by
    // runEach.
    if (!held.problem.empty()) return report;
    LoadedGauge& gauge = *held.gauge;
    // Set before gauge code runs, so that if the process dies the call mark tells the workbench
    // which gauge was running.
    markGauge(id);
    const std::uint64_t before = gauge.callsMade();
    try {
        work(gauge);
        Scene scene = sceneOf(gauge);
        const std::set<std::uint32_t> read = gauge.tokensRead();
        // A set iterates in ascending order, so equal sets give equal vectors. Past kMaxTokens the
        // highest tokens are cut off.
        std::vector<std::uint32_t> tokens(read.begin(), read.end());
        tokens.resize(std::min<std::size_t>(tokens.size(), kMaxTokens));
        // The first successful run always sends a scene, as nothing was reported yet. Tokens start
        // out as an empty list, so a gauge that reads none sends none.
        if (!held.reported || !sameScene(*held.reported, scene)) report.scene = held.reported = std::move(scene);
        if (tokens != held.reportedTokens) report.tokens = held.reportedTokens = std::move(tokens);
    } catch (const std::bad_alloc&) {
        // Shifting by 20 turns bytes into megabytes: 268435456 is shown as 256.
        report.problem = held.problem = named(gauge, "ran out of memory: the runner's gauges may use " +
                                                         std::to_string(memory_ >> 20) +
                                                         " MB together (--gauge-memory)");
    } catch (const std::exception& error) {
        report.problem = held.problem = named(gauge, error.what());
    }
    // Done after the catch blocks, so key events sent before a fault are still reported.
    for (const HostCall& call : callsSince(gauge, before))
        if (call.function == "sendKeyEvent" && report.keyEvents.size() < kMaxReportedCalls)
            report.keyEvents.emplace_back(call.args.at(0), call.args.at(1));
    return report;
}

// The time the gauges took leads the reports: what a tick costs in gauge code, apart from the messages.
template <typename Work>
TickReply Runner::runEach(const GaugesRequest& request, Work&& work) {
    // Variables are stored before the clock starts, so the time covers the gauges' runs only, and
    // every gauge in the request starts from the same update.
    take(request.variables);
    const auto start = std::chrono::steady_clock::now();
    TickReply reply;
    // Ids that are not loaded are passed over, and a gauge with nothing new gets no entry in the
    // reply.
    for (const std::uint32_t id : request.gauges)
        if (const auto found = gauges_.find(id); found != gauges_.end())
            if (GaugeReport report = run(id, found->second, work);
                !report.problem.empty() || report.scene || report.tokens || !report.keyEvents.empty())
                reply.reports.push_back(std::move(report));
    const auto spent = std::chrono::steady_clock::now() - start;
    reply.spentMicroseconds = std::uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
    return reply;
}

void Runner::take(const VariableUpdate& update) {
    // Resets the shared store in place; otherwise tokens missing from the update keep their
    // earlier values.
    if (update.whole) *variables_ = {};
    for (const auto& [token, value] : update.values.values()) variables_->set(token, value);
}

LoadReply Runner::load(const LoadRequest& request) {
    markGauge(request.gauge);
    HeldGauge held;
    try {
        held.gauge =
            std::make_unique<LoadedGauge>(request.file, LoadedGauge::Options{request.libraryDir, variables_});
        // The name is read before held is moved away. Only a successful load reaches the map,
        // replacing any gauge under this id along with its old problem; a failed one leaves the
        // earlier gauge in place.
        LoadReply reply{"", held.gauge->headerName()};
        gauges_[request.gauge] = std::move(held);
        return reply;
    } catch (const std::exception& error) {
        return {error.what(), ""};
    }
}

TickReply Runner::start(const GaugesRequest& request) {
    // The tick follows at once, so the first scene reported already reflects one update.
    return runEach(request, [](LoadedGauge& gauge) {
        gauge.start();
        gauge.tick();
    });
}

TickReply Runner::tick(const GaugesRequest& request) {
    return runEach(request, [](LoadedGauge& gauge) { gauge.tick(); });
}

ClickReply Runner::click(const ClickRequest& request) {
    take(request.variables);
    ClickReply reply;
    const auto found = gauges_.find(request.gauge);
    if (found == gauges_.end() || !found->second.problem.empty()) return reply;
    HeldGauge& held = found->second;
    LoadedGauge& gauge = *held.gauge;
    markGauge(request.gauge);
    const std::uint64_t before = gauge.callsMade();
    const std::int64_t x = request.x, y = request.y;
    try {
        for (const ClickableArea& area : gauge.clickableAreas())
            if (area.contains(x, y)) {
                // Where areas overlap, the first in the gauge's order wins.
                reply.area = boxOf(area);
                break;
            }
        // The handler takes 32-bit coordinates. Unchecked, x = 4294967301 would narrow to 5 and
        // click somewhere else; such a click reports its area but no handler result.
        if (reply.area && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
            reply.handlerResult = gauge.click(int(x), int(y), request.flags).result;
    } catch (const std::exception& error) {
        reply.problem = held.problem = named(gauge, error.what());
    }
    // Filled in after a fault as well, showing what the gauge called up to that point.
    reply.calls = callsSince(gauge, before);
    return reply;
}

// Each area clicked once in its middle, on a fresh load of the gauge of its own.
std::vector<AreaEvents> Runner::areaEvents(const FileRequest& request) {
    std::vector<AreaEvents> areas;
    try {
        LoadedGauge scratch(request.file, LoadedGauge::Options{request.libraryDir, std::make_shared<Variables>()});
        scratch.start();
        scratch.tick();
        const auto [width, height] = faceSize(scratch);
        // Boxes are copied before the first click, so they all show the state after one tick,
        // whatever the clicks change.
        for (const ClickableArea& area : scratch.clickableAreas()) areas.push_back({boxOf(area), {}});
        for (AreaEvents& area : areas) {
            // An area whose middle lies off the face can never be clicked.
            const std::int64_t x = area.box.x + area.box.width / 2, y = area.box.y + area.box.height / 2;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const std::uint64_t before = scratch.callsMade();
            // The clicks share one scratch gauge, so each sees the state left by those before it.
            scratch.click(int(x), int(y));
            for (const HostCall& call : callsSince(scratch, before))
                if (call.function == "sendKeyEvent") area.keyEvents.push_back(call.args.at(0));
        }
    } catch (const std::exception&) {
        areas.clear();  // a gauge that cannot start has no areas to show; its panel reports why
    }
    return areas;
}

RunFacts factsOf(const FileRequest& request) {
    try {
        LoadedGauge gauge(request.file, LoadedGauge::Options{request.libraryDir, std::make_shared<Variables>()});
        return runFacts(gauge);
    } catch (const std::exception& error) {
        // The facts then carry only the problem, so a failing gauge still gets a normal reply.
        return {.problem = error.what()};
    }
}

template <typename Request>
Request requestOf(WireReader& in) {
    Request request{};
    get(in, request);
    // Leftover bytes mean the two sides disagree about the layout. The error passes through answer
    // and serveRequests and so ends the serving loop.
    if (!in.done()) throw WireError("a request longer than it says");
    return request;
}

std::string Runner::answer(std::string_view message) {
    WireReader in(message);
    switch (static_cast<RunnerRequest>(in.u8())) {
        case RunnerRequest::Load: return encode(load(requestOf<LoadRequest>(in)));
        case RunnerRequest::Start: return encode(start(requestOf<GaugesRequest>(in)));
        case RunnerRequest::Tick: return encode(tick(requestOf<GaugesRequest>(in)));
        case RunnerRequest::Click: return encode(click(requestOf<ClickRequest>(in)));
        case RunnerRequest::AreaEvents: return encode(areaEvents(requestOf<FileRequest>(in)));
        case RunnerRequest::RunFacts: return encode(factsOf(requestOf<FileRequest>(in)));
        // Unloading an unknown id does nothing; either way an empty reply is sent.
        case RunnerRequest::Unload: gauges_.erase(requestOf<UnloadRequest>(in).gauge); return "";
    }
    throw WireError("no such request");
}

}  // namespace

int serveRequests(Channel& channel, std::uint64_t memory) {
    Runner runner(memory);
    const auto always = [] { return true; };
    for (;;) {
        // Waiting for the workbench may take any length of time, so the watchdog is on only while
        // a request is being answered.
        watchdogWatching(false);
        const std::optional<std::string> request = channel.receive(always);
        if (!request || request->empty()) return 0;  // the workbench is done
        watchdogWatching(true);
        channel.send(runner.answer(*request), always);
    }
}

}  // namespace host
