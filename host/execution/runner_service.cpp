#include "host/execution/runner_service.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "host/execution/call_marker.h"
#include "host/execution/gauge_scene.h"
#include "host/execution/loaded_gauge.h"
#include "host/execution/run_facts.h"
#include "host/reader/bitmap_format.h"
#include "host/runner/runner_messages.h"

namespace host {
namespace {

struct HeldGauge {
    std::unique_ptr<LoadedGauge> gauge;
    std::string problem;
    std::optional<Scene> reported;
    std::vector<std::uint32_t> reportedTokens;
};

bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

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
    const std::size_t kept = std::min<std::uint64_t>(made, gauge.calls.size());
    return {gauge.calls.end() - std::ptrdiff_t(kept), gauge.calls.end()};
}

// The face's size from the root bitmap's header.
std::pair<std::int64_t, std::int64_t> faceSize(const LoadedGauge& gauge) {
    const Resource* bitmap = gauge.image().file().findResource(kBitmapResource, gauge.root()->bitmapId);
    if (bitmap == nullptr) return {0, 0};
    const BitmapFormat format = readBitmapFormat(bitmap->data);
    return {format.width, format.height};
}

AreaBox boxOf(const ClickableArea& area) {
    return {area.x, area.y, area.width, area.height, area.rect->cursor, area.rect->mouseFlags};
}

class Runner {
public:
    std::string answer(std::string_view request);

private:
    void load(WireReader& in, WireWriter& out);
    void start(WireReader& in, WireWriter& out);
    void tick(WireReader& in, WireWriter& out);
    std::vector<std::uint32_t> gaugesOf(WireReader& in);
    void click(WireReader& in, WireWriter& out);
    void areaEvents(WireReader& in, WireWriter& out);
    void runDescription(WireReader& in, WireWriter& out);

    // Runs `work` on the gauge; a fault or a bad record stops it. Then its report.
    template <typename Work>
    GaugeReport run(std::uint32_t id, HeldGauge& held, Work&& work);

    std::shared_ptr<Variables> variables_ = std::make_shared<Variables>();
    std::map<std::uint32_t, HeldGauge> gauges_;
};

template <typename Work>
GaugeReport Runner::run(std::uint32_t id, HeldGauge& held, Work&& work) {
    GaugeReport report{.gauge = id};
    if (!held.problem.empty()) return report;
    LoadedGauge& gauge = *held.gauge;
    markGauge(id);
    const std::uint64_t before = gauge.callsMade();
    try {
        work(gauge);
        Scene scene = sceneOf(gauge);
        const std::set<std::uint32_t> read = gauge.tokensRead();
        std::vector<std::uint32_t> tokens(read.begin(), read.end());
        tokens.resize(std::min<std::size_t>(tokens.size(), kMaxTokens));
        if (!held.reported || !sameScene(*held.reported, scene)) report.scene = held.reported = std::move(scene);
        if (tokens != held.reportedTokens) report.tokens = held.reportedTokens = std::move(tokens);
    } catch (const std::exception& error) {
        report.problem = held.problem = named(gauge, error.what());
    }
    for (const HostCall& call : callsSince(gauge, before))
        if (call.function == "sendKeyEvent" && report.keyEvents.size() < kMaxReportedCalls)
            report.keyEvents.emplace_back(call.args.at(0), call.args.at(1));
    return report;
}

void Runner::load(WireReader& in, WireWriter& out) {
    const std::uint32_t id = in.u32();
    const std::string file = in.text(4096), libraryDir = in.text(4096);
    markGauge(id);
    HeldGauge held;
    try {
        held.gauge = std::make_unique<LoadedGauge>(file, LoadedGauge::Options{libraryDir, variables_});
        out.text("");
        out.text(held.gauge->headerName());
        gauges_[id] = std::move(held);
    } catch (const std::exception& error) {
        out.text(error.what());
        out.text("");
    }
}

std::vector<std::uint32_t> Runner::gaugesOf(WireReader& in) {
    std::vector<std::uint32_t> ids(in.count(kMaxGauges, 4, "gauges"));
    for (std::uint32_t& id : ids) id = in.u32();
    return ids;
}

void Runner::start(WireReader& in, WireWriter& out) {
    std::vector<GaugeReport> reports;
    for (const std::uint32_t id : gaugesOf(in)) {
        const auto found = gauges_.find(id);
        if (found == gauges_.end()) continue;
        reports.push_back(run(id, found->second, [](LoadedGauge& gauge) {
            gauge.start();
            gauge.tick();
        }));
    }
    out.u32(std::uint32_t(reports.size()));
    for (const GaugeReport& report : reports) putReport(out, report);
}

// The time the gauges took leads the reports: what a tick costs in gauge code, apart from the messages.
void Runner::tick(WireReader& in, WireWriter& out) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<GaugeReport> reports;
    for (const std::uint32_t id : gaugesOf(in)) {
        const auto found = gauges_.find(id);
        if (found != gauges_.end())
            reports.push_back(run(id, found->second, [](LoadedGauge& gauge) { gauge.tick(); }));
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    out.u32(std::uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(spent).count()));
    out.u32(std::uint32_t(reports.size()));
    for (const GaugeReport& report : reports) putReport(out, report);
}

void Runner::click(WireReader& in, WireWriter& out) {
    const std::uint32_t id = in.u32();
    const std::int64_t x = in.i64(), y = in.i64();
    const std::uint32_t flags = in.u32();
    ClickReply reply;
    const auto found = gauges_.find(id);
    if (found == gauges_.end() || !found->second.problem.empty()) {
        putClick(out, reply);
        return;
    }
    HeldGauge& held = found->second;
    LoadedGauge& gauge = *held.gauge;
    markGauge(id);
    const std::uint64_t before = gauge.callsMade();
    try {
        for (const ClickableArea& area : gauge.clickableAreas())
            if (area.contains(x, y)) {
                reply.area = boxOf(area);
                break;
            }
        if (reply.area && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
            reply.handlerResult = gauge.click(int(x), int(y), flags).result;
    } catch (const std::exception& error) {
        reply.problem = held.problem = named(gauge, error.what());
    }
    reply.calls = callsSince(gauge, before);
    putClick(out, reply);
}

// Each area clicked once in its middle, on a fresh load of the gauge of its own.
void Runner::areaEvents(WireReader& in, WireWriter& out) {
    const std::string file = in.text(4096), libraryDir = in.text(4096);
    std::vector<AreaEvents> areas;
    try {
        LoadedGauge scratch(file, LoadedGauge::Options{libraryDir, std::make_shared<Variables>()});
        scratch.start();
        scratch.tick();
        const auto [width, height] = faceSize(scratch);
        for (const ClickableArea& area : scratch.clickableAreas()) areas.push_back({boxOf(area), {}});
        for (AreaEvents& area : areas) {
            // An area whose middle lies off the face can never be clicked.
            const std::int64_t x = area.box.x + area.box.width / 2, y = area.box.y + area.box.height / 2;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const std::uint64_t before = scratch.callsMade();
            scratch.click(int(x), int(y));
            for (const HostCall& call : callsSince(scratch, before))
                if (call.function == "sendKeyEvent") area.keyEvents.push_back(call.args.at(0));
        }
    } catch (const std::exception&) {
        areas.clear();  // a gauge that cannot start has no areas to show; its panel reports why
    }
    putAreaEvents(out, areas);
}

void Runner::runDescription(WireReader& in, WireWriter& out) {
    const std::string file = in.text(4096), libraryDir = in.text(4096);
    try {
        LoadedGauge gauge(file, LoadedGauge::Options{libraryDir, std::make_shared<Variables>()});
        const std::string description = runFacts(gauge).dump();
        out.text("");
        out.text(description);
    } catch (const std::exception& error) {
        out.text(error.what());
        out.text("");
    }
}

std::string Runner::answer(std::string_view request) {
    WireReader in(request);
    WireWriter out;
    switch (static_cast<RunnerRequest>(in.u8())) {
        case RunnerRequest::Load: load(in, out); break;
        case RunnerRequest::Start:
            getVariables(in, *variables_);
            start(in, out);
            break;
        case RunnerRequest::Tick:
            getVariables(in, *variables_);
            tick(in, out);
            break;
        case RunnerRequest::Click:
            getVariables(in, *variables_);
            click(in, out);
            break;
        case RunnerRequest::AreaEvents: areaEvents(in, out); break;
        case RunnerRequest::RunDescription: runDescription(in, out); break;
        case RunnerRequest::Unload: gauges_.erase(in.u32()); break;
        default: throw WireError("no such request");
    }
    return out.bytes();
}

}  // namespace

int serveRequests(int fd) {
    Runner runner;
    for (;;) {
        const std::optional<std::string> request = receiveMessage(fd, std::nullopt);
        if (!request) return 0;  // the workbench is done
        if (!sendMessage(fd, runner.answer(*request))) return 0;
    }
}

}  // namespace host
