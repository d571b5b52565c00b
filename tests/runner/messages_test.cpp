// Every message between the workbench and a runner, written and read back at
// its limits: what fits comes back as it went, what is longer is clipped by the
// writer (never fatal to the reader), a path that would be clipped is refused,
// and a reader given more than a limit, less than a message or more than it
// says refuses it before allocating anything.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/runner/runner_messages.h"

namespace {

using namespace host;

// Written, read back and written again: the same bytes, so nothing was lost on the way.
template <typename Message>
void expectRoundTrip(const Message& message) {
    // Clipping happens in this first encode, so the comparison covers what was written, not what
    // was passed in. Messages given here must keep within their limits.
    const std::string bytes = encode(message);
    EXPECT_EQ(encode(decode<Message>(bytes)), bytes);
}

// Numbering the bitmaps makes each layer different, so layers that changed places would change the
// bytes.
Scene sceneOf(std::size_t layers) {
    Scene scene;
    for (std::size_t i = 0; i < layers; ++i)
        scene.layers.push_back({.kind = LayerKind::Needle, .bitmap = std::uint32_t(i), .x = -3, .angle = 1.25});
    return scene;
}

TEST(Messages, EachRoundTripsAtItsLimits) {
    Variables variables;
    variables.set(391, 2121.98);
    variables.set(27, 0x1340);
    // The same variables go out under both values of the flag.
    const VariableUpdate whole{true, variables}, changed{false, variables};
    expectRoundTrip(LoadRequest{7, std::string(kMaxPath, 'p'), "gauges"});
    expectRoundTrip(LoadReply{std::string(kMaxText, 'x'), "vorn_ASI"});
    expectRoundTrip(GaugesRequest{whole, std::vector<GaugeId>(kMaxGauges, 3)});
    // The first report fills its lists; the second names only a gauge, so absent scene and tokens
    // are carried too.
    expectRoundTrip(TickReply{1234, {{.gauge = 1,
                                      .problem = "stopped",
                                      .scene = sceneOf(kMaxLayers),
                                      .tokens = std::vector<std::uint32_t>(kMaxTokens, 9),
                                      .keyEvents = {{66241, 0}}},
                                     {.gauge = 2}}});
    // Minus two to the fortieth does not fit in 32 bits.
    expectRoundTrip(ClickRequest{changed, 4, -(std::int64_t{1} << 40), 12, 0x20000000});
    HostCall call{"PlaySoundA", std::vector<std::uint32_t>(kMaxCallArguments, 1), std::string(kMaxText, 's'), 1};
    expectRoundTrip(ClickReply{"", AreaBox{1, 2, 3, 4, 5, 6}, 1, CallLog(kMaxReportedCalls, call)});
    expectRoundTrip(FileRequest{"a.gau", "."});
    expectRoundTrip(std::vector<AreaEvents>(kMaxAreas, AreaEvents{{0, 0, 8, 8, 1, 0}, {66241, 66242}}));
    // The negative offset stands for a variable that lies before the gauge header.
    expectRoundTrip(RunFacts{"", std::vector<FreeVariable>(kMaxFreeVariables, {364, -0xc8}), 0x1040});
}

TEST(Messages, TheWriterClipsWhatIsLongerThanItsLimit) {
    const TickReply long_{0, {{.gauge = 1,
                               .problem = std::string(kMaxText + 10, 'x'),
                               .scene = sceneOf(kMaxLayers + 1),
                               .tokens = std::vector<std::uint32_t>(kMaxTokens + 1, 9),
                               .keyEvents = std::vector<std::pair<std::uint32_t, std::uint32_t>>(
                                   kMaxReportedCalls + 1)}}};
    const GaugeReport read = decode<TickReply>(encode(long_)).reports.at(0);
    EXPECT_EQ(read.problem.size(), kMaxText);
    EXPECT_EQ(read.scene->layers.size(), kMaxLayers);
    EXPECT_EQ(read.tokens->size(), kMaxTokens);
    EXPECT_EQ(read.keyEvents.size(), kMaxReportedCalls);
    // The 100-letter name tests clipping only while kMaxFunctionName is below 100.
    const ClickReply click{"", {}, 0, CallLog(kMaxReportedCalls + 1, HostCall{std::string(100, 'f'), {}, "", 0})};
    const ClickReply clicked = decode<ClickReply>(encode(click));
    EXPECT_EQ(clicked.calls.size(), kMaxReportedCalls);
    EXPECT_EQ(clicked.calls[0].function.size(), kMaxFunctionName);
}

TEST(Messages, APathThatWouldBeClippedIsRefused) {
    // A clipped path would name another file, so it throws where a text is shortened. The two
    // requests put the long path in different fields.
    EXPECT_THROW(encodeRequest(RunnerRequest::Load, LoadRequest{1, std::string(kMaxPath + 1, 'p'), "."}),
                 WireError);
    EXPECT_THROW(encodeRequest(RunnerRequest::RunFacts, FileRequest{".", std::string(kMaxPath + 1, 'p')}),
                 WireError);
}

// A reply as a runner could write one, word by word.
std::string words(std::initializer_list<std::uint32_t> values, std::string tail = "") {
    // The real writer gives the words the byte order of a message; tail follows raw, with no
    // length before it.
    WireWriter out;
    for (const std::uint32_t value : values) out.u32(value);
    return out.bytes() + tail;
}

// read is a std::function because some cases capture the sample reply; said is a fragment of the
// expected error.
struct Malformed {
    const char* what;
    std::function<void()> read;
    const char* said;
};

TEST(Messages, AReaderRefusesWhatNoWriterWrites) {
    const std::string oneReport = encode(TickReply{0, {{.gauge = 1}}});
    // In a TickReply the second word counts the reports: {0, 100} promises 100 and brings none, so
    // it ends short, provided 100 is within kMaxGauges. In the layer case, 0, 1, 1, 0 is one
    // report, for gauge 1, with an empty problem; the byte 1 says a scene follows, the next word
    // gives it one layer, and the sevens supply a kind that does not exist.
    const Malformed cases[] = {
        {"more reports than gauges", [] { decode<TickReply>(words({0, kMaxGauges + 1})); }, "more reports"},
        {"a count past the end", [] { decode<TickReply>(words({0, 100})); }, "ends short"},
        {"a text longer than its limit",
         [] { decode<LoadReply>(words({std::uint32_t(kMaxText + 1)}, std::string(kMaxText + 1, 'x'))); },
         "more text"},
        {"a message cut short", [&] { decode<TickReply>(oneReport.substr(0, oneReport.size() - 1)); }, "ends short"},
        {"bytes past its end", [&] { decode<TickReply>(oneReport + "x"); }, "longer than it says"},
        {"a layer of no kind",
         [] { decode<TickReply>(words({0, 1, 1, 0}) + std::string("\1") + words({1}) + std::string(69, '\7')); },
         "no known kind"},
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.what);
        try {
            malformed.read();
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << "read without complaint";
        } catch (const WireError& error) {
            EXPECT_NE(std::string(error.what()).find(malformed.said), std::string::npos) << error.what();
        }
    }
}

}  // namespace
