// What crosses between the workbench and a runner. Each request is one message
// and gets one reply; the workbench numbers the gauges it gives a runner.
//
//   load          LoadRequest                 -> LoadReply: the header's name, or why it cannot be loaded
//   start         GaugesRequest               -> TickReply: a report per gauge (its start and first tick)
//   tick          GaugesRequest               -> TickReply: the reports, and the time spent in gauge code
//   click         ClickRequest                -> ClickReply: the area hit, the handler's result, its calls
//   area events   FileRequest                 -> AreaEvents: each click area and the key events one click sends
//   run facts     FileRequest                 -> RunFacts: what one start and tick tell, or why not
//   unload        UnloadRequest               -> nothing
//
// Every message is written and read by the one pair of functions below, with
// the limits written once for both sides: a writer clips a text or a list to
// its limit, and a reader refuses anything beyond it (a WireError) before it
// allocates. The workbench reads every reply as from a stranger.
//
// Key events that gauge code sends reach the workbench in the reports and the
// click's calls; its simulation answers them after the reply, as the simulator
// answers events queued during a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/runner/call_log.h"
#include "host/runner/scene.h"
#include "host/runner/variables.h"
#include "host/runner/wire.h"

namespace host {

using GaugeId = std::uint32_t;

// The limits of every message, for writer and reader alike.
inline constexpr std::size_t kMaxPath = 4096;  // a file or folder: longer is refused, never clipped
// A problem (which names its file), a header name, a call's text argument.
inline constexpr std::size_t kMaxText = kMaxPath + 1024;
inline constexpr std::size_t kMaxFunctionName = 64;
inline constexpr std::uint32_t kMaxLayers = 256;
inline constexpr std::uint32_t kMaxTokens = 4096;
inline constexpr std::uint32_t kMaxReportedCalls = 256;
inline constexpr std::uint32_t kMaxCallArguments = 8;
inline constexpr std::uint32_t kMaxAreas = 1024;
inline constexpr std::uint32_t kMaxVariables = 65536;
inline constexpr std::uint32_t kMaxGauges = 16384;
inline constexpr std::uint32_t kMaxFreeVariables = 1024;

enum class RunnerRequest : std::uint8_t { Load = 1, Start, Tick, Click, AreaEvents, RunFacts, Unload };

struct LoadRequest {
    GaugeId gauge = 0;
    std::string file, libraryDir;
};

struct LoadReply {
    std::string problem;     // why it cannot be loaded; empty when it is
    std::string headerName;  // the gauge's name as its header gives it
};

// The panel's variables as a runner is sent them: all of them to a runner that has none yet (or should forget
// some), then only those that changed since it was last sent them.
struct VariableUpdate {
    bool whole = true;
    Variables values;
};

// Start or tick these gauges, with these variables.
struct GaugesRequest {
    VariableUpdate variables;
    std::vector<GaugeId> gauges;
};

// What one gauge did in a start or a tick.
struct GaugeReport {
    GaugeId gauge = 0;
    std::string problem = {};                              // why it stopped, one line; empty while it runs
    std::optional<Scene> scene = {};                       // when it shows something else than last reported
    std::optional<std::vector<std::uint32_t>> tokens = {}; // when the tokens it reads changed
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyEvents = {};  // sent from its callbacks: id, value
};

// Reports only of the gauges that have something to say: a gauge whose scene, tokens and problem stand and that
// sent no key event is left out.
struct TickReply {
    std::uint32_t spentMicroseconds = 0;  // in gauge code and its bookkeeping, as the runner timed it
    std::vector<GaugeReport> reports;
};

struct ClickRequest {
    VariableUpdate variables;
    GaugeId gauge = 0;
    std::int64_t x = 0, y = 0;  // in the gauge's own pixels
    std::uint32_t flags = 0;
};

// A clickable area with its box in gauge pixels.
struct AreaBox {
    std::int64_t x = 0, y = 0, width = 0, height = 0;  // nested parents can add up past 32 bits
    std::int32_t cursor = 0;
    std::uint32_t mouseFlags = 0;

    bool contains(std::int64_t px, std::int64_t py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const AreaBox&) const = default;
};

struct ClickReply {
    std::string problem = {};          // the gauge stopped in the click
    std::optional<AreaBox> area = {};  // the area hit
    std::int32_t handlerResult = 0;
    CallLog calls = {};                // what the handler called in the host
};

// A fresh load of one file, for questions about it.
struct FileRequest {
    std::string file, libraryDir;
};

// A click area and the key events one click in its middle sends.
struct AreaEvents {
    AreaBox box;
    std::vector<std::uint32_t> keyEvents;
};

// A free-standing variable the gauge bound or refreshed: the token it read, and
// where its record lies, from the gauge's header.
struct FreeVariable {
    std::uint32_t token = 0;
    std::int64_t fromHeader = 0;
};

// What only running a gauge tells: its free-standing variables, and the mouse
// list a version-610 gauge hands over at install (as an offset into its image).
struct RunFacts {
    std::string problem = {};  // why it could not run; the rest is empty then
    std::vector<FreeVariable> variables = {};
    std::optional<std::uint32_t> mouseList = {};
};

struct UnloadRequest {
    GaugeId gauge = 0;
};

// The fields of one message; `get` throws WireError for anything malformed.
void put(WireWriter& out, const LoadRequest& message);
void get(WireReader& in, LoadRequest& message);
void put(WireWriter& out, const GaugesRequest& message);
void get(WireReader& in, GaugesRequest& message);
void put(WireWriter& out, const ClickRequest& message);
void get(WireReader& in, ClickRequest& message);
void put(WireWriter& out, const FileRequest& message);
void get(WireReader& in, FileRequest& message);
void put(WireWriter& out, const UnloadRequest& message);
void get(WireReader& in, UnloadRequest& message);
void put(WireWriter& out, const LoadReply& message);
void get(WireReader& in, LoadReply& message);
void put(WireWriter& out, const TickReply& message);
void get(WireReader& in, TickReply& message);
void put(WireWriter& out, const ClickReply& message);
void get(WireReader& in, ClickReply& message);
void put(WireWriter& out, const std::vector<AreaEvents>& message);
void get(WireReader& in, std::vector<AreaEvents>& message);
void put(WireWriter& out, const RunFacts& message);
void get(WireReader& in, RunFacts& message);

// A request: its kind, then its fields. Throws WireError for a path longer than kMaxPath.
template <typename Message>
std::string encodeRequest(RunnerRequest kind, const Message& message) {
    WireWriter out;
    out.u8(static_cast<std::uint8_t>(kind));
    put(out, message);
    return out.bytes();
}

// A reply, whole.
template <typename Message>
std::string encode(const Message& message) {
    WireWriter out;
    put(out, message);
    return out.bytes();
}

// A whole message of this type: nothing may be left over. Throws WireError.
template <typename Message>
Message decode(std::string_view bytes) {
    WireReader in(bytes);
    Message message{};
    get(in, message);
    if (!in.done()) throw WireError("a message longer than it says");
    return message;
}

}  // namespace host
