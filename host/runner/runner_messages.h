// What crosses between the workbench and a runner. Each request is one message
// and gets one reply; the workbench numbers the gauges it gives a runner.
//
//   load          gauge, file, library folder  -> the header's name, or why it cannot be loaded
//   start         variables, gauges            -> a report per gauge (its start and first tick)
//   tick          variables, gauges            -> a report per gauge, and the time spent in gauge code
//   click         variables, gauge, x, y, flags -> the area hit, the handler's result, the calls it made
//   area events   file, library folder         -> each click area and the key events one click sends
//   run description  file, library folder      -> what one start and tick tell (JSON), or why not
//   unload        gauge                        -> nothing
//
// Key events that gauge code sends reach the workbench in the reports and the
// click's calls; its simulation answers them after the reply, as the simulator
// answers events queued during a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/runner/call_log.h"
#include "host/runner/scene.h"
#include "host/runner/variables.h"
#include "host/runner/wire.h"

namespace host {

enum class RunnerRequest : std::uint8_t { Load = 1, Start, Tick, Click, AreaEvents, RunDescription, Unload };

// What one gauge did in a start or a tick.
struct GaugeReport {
    std::uint32_t gauge = 0;
    std::string problem = {};                              // why it stopped, one line; empty while it runs
    std::optional<Scene> scene = {};                       // when it shows something else than last reported
    std::optional<std::vector<std::uint32_t>> tokens = {}; // when the tokens it reads changed
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyEvents = {};  // sent from its callbacks: id, value
};

// A clickable area with its box in gauge pixels.
struct AreaBox {
    std::int64_t x = 0, y = 0, width = 0, height = 0;  // nested parents can add up past 32 bits
    std::int32_t cursor = 0;
    std::uint32_t mouseFlags = 0;

    bool contains(std::int64_t px, std::int64_t py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct ClickReply {
    std::string problem = {};          // the gauge stopped in the click
    std::optional<AreaBox> area = {};  // the area hit
    std::int32_t handlerResult = 0;
    CallLog calls = {};                // what the handler called in the host
};

// A click area and the key events one click in its middle sends.
struct AreaEvents {
    AreaBox box;
    std::vector<std::uint32_t> keyEvents;
};

// Limits on what the workbench takes from a runner.
inline constexpr std::size_t kMaxText = 1024;
inline constexpr std::uint32_t kMaxLayers = 256;
inline constexpr std::uint32_t kMaxTokens = 4096;
inline constexpr std::uint32_t kMaxReportedCalls = 256;
inline constexpr std::uint32_t kMaxAreas = 1024;
inline constexpr std::uint32_t kMaxVariables = 65536;
inline constexpr std::uint32_t kMaxGauges = 16384;

void putVariables(WireWriter& out, const Variables& variables);
void getVariables(WireReader& in, Variables& variables);
void putReport(WireWriter& out, const GaugeReport& report);
GaugeReport getReport(WireReader& in);
void putClick(WireWriter& out, const ClickReply& reply);
ClickReply getClick(WireReader& in);
void putAreaEvents(WireWriter& out, const std::vector<AreaEvents>& areas);
std::vector<AreaEvents> getAreaEvents(WireReader& in);

}  // namespace host
