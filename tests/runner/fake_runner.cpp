// A stand-in for panelhost-runner that speaks its messages and loads no gauge:
// each "gauge" behaves as its file's name says, from its first tick on, so the
// tests of RunnerPool can make runners fail in every way a hostile gauge could.
//   good       runs, and reports an empty scene once
//   faults     reports itself stopped
//   exits      marks a call of its own in the call mark, then exits
//   blames     names gauge 1 in the call mark as in a call, then exits
//   garbles    answers with bytes that are no message
//   forges     reports gauge 1 stopped
//   hangs      never answers
// Started as the runner is: fake_runner <request fd> <call mark fd> <watchdog ms> <memory bytes>.
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "host/runner/call_mark.h"
#include "host/runner/runner_messages.h"

namespace {

using namespace host;

CallMark* mark = nullptr;
std::map<GaugeId, std::string> behaviours;

GaugeReport report(GaugeId id, bool ticking) {
    GaugeReport out{.gauge = id};
    if (!ticking) out.scene = Scene{};
    const std::string& behaviour = behaviours[id];
    if (!ticking || behaviour == "good") return out;
    if (behaviour == "faults") out.problem = behaviour + ".gau: faulted";
    if (behaviour == "forges") out = {.gauge = 1, .problem = "good.gau: faulted"};
    if (behaviour == "exits" || behaviour == "blames") {
        mark->gauge = behaviour == "exits" ? id : 1;
        mark->inCall = 1;
        _exit(0);
    }
    if (behaviour == "hangs")
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    return out;
}

std::string answer(std::string_view message) {
    WireReader in(message);
    const auto kind = static_cast<RunnerRequest>(in.u8());
    if (kind == RunnerRequest::Load) {
        LoadRequest request;
        get(in, request);
        behaviours[request.gauge] = std::filesystem::path(request.file).stem().string();
        return encode(LoadReply{"", behaviours[request.gauge]});
    }
    if (kind == RunnerRequest::Start || kind == RunnerRequest::Tick) {
        GaugesRequest request;
        get(in, request);
        TickReply reply;
        for (const GaugeId id : request.gauges) {
            reply.reports.push_back(report(id, kind == RunnerRequest::Tick));
            if (kind == RunnerRequest::Tick && behaviours[id] == "garbles") return "garbled";
        }
        return encode(reply);
    }
    if (kind == RunnerRequest::Click) return encode(ClickReply{});
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    mark = static_cast<CallMark*>(
        mmap(nullptr, sizeof(CallMark), PROT_READ | PROT_WRITE, MAP_SHARED, std::stoi(argv[2]), 0));
    const int fd = std::stoi(argv[1]);
    while (const std::optional<std::string> request = receiveMessage(fd, std::nullopt))
        if (!sendMessage(fd, answer(*request))) break;
    return 0;
}
