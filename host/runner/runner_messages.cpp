/*
 * Writes and reads the messages between workbench and runner, field by field with no names or tags
 * on the wire. Each put has a get that must take the same fields in the same order and widths, so
 * the two change together. Lists go through putList and getList, which carry a count first, and
 * optional fields follow a flag byte. The shared helpers for variables, boxes, reports and calls
 * are built from these and serve several messages.
 */
#include "host/runner/runner_messages.h"

#include <algorithm>

namespace host {
namespace {

// One layer on the wire: the kind byte, seven 32-bit fields and five doubles, 1 + 28 + 40 = 69
// bytes. It must follow any field added to putScene and getScene.
constexpr std::size_t kLayerBytes = 1 + 7 * 4 + 5 * 8;
constexpr std::size_t kBoxBytes = 4 * 8 + 2 * 4;

// A file or folder: clipping would name another, so a longer one is refused.
void putPath(WireWriter& out, const std::string& path) {
    if (path.size() > kMaxPath) throw WireError("a path longer than " + std::to_string(kMaxPath) + " characters");
    out.text(path, kMaxPath);
}

// The first `most` items of a list, counted.
template <typename Item, typename Put>
void putList(WireWriter& out, const std::vector<Item>& items, std::uint32_t most, Put putItem) {
    // Items past the limit are dropped without a sign to the reader: of 300 calls with a limit of
    // 256, the count says 256 and the last 44 are not sent.
    const std::size_t n = std::min<std::size_t>(items.size(), most);
    out.u32(std::uint32_t(n));
    for (std::size_t i = 0; i < n; ++i) putItem(items[i]);
}

// itemBytes is the least one item takes on the wire, with its texts and lists empty. The count is
// checked with it before the resize, so that a false count is refused before memory is taken for
// it. Items are then filled in place.
template <typename Item, typename Get>
void getList(WireReader& in, std::vector<Item>& items, std::uint32_t most, std::size_t itemBytes, const char* what,
             Get getItem) {
    items.resize(in.count(most, itemBytes, what));
    for (Item& item : items) getItem(item);
}

void putWords(WireWriter& out, const std::vector<std::uint32_t>& words, std::uint32_t most) {
    putList(out, words, most, [&](std::uint32_t word) { out.u32(word); });
}

void getWords(WireReader& in, std::vector<std::uint32_t>& words, std::uint32_t most, const char* what) {
    getList(in, words, most, 4, what, [&](std::uint32_t& word) { word = in.u32(); });
}

void putScene(WireWriter& out, const Scene& scene) {
    putList(out, scene.layers, kMaxLayers, [&](const Layer& l) {
        out.u8(static_cast<std::uint8_t>(l.kind));
        out.u32(l.bitmap);
        out.i32(l.frame);
        out.u32(l.window);
        out.i32(l.x);
        out.i32(l.y);
        out.i32(l.pivotX);
        out.i32(l.pivotY);
        for (const double v : {l.angle, l.shiftX, l.shiftY, l.value, l.valueY}) out.f64(v);
    });
}

Scene getScene(WireReader& in) {
    Scene scene;
    getList(in, scene.layers, kMaxLayers, kLayerBytes, "layers", [&](Layer& l) {
        const std::uint8_t kind = in.u8();
        // Checked before the cast, so no layer carries a value outside the enum. This holds only
        // while Strip is the highest kind; one added after it would be refused here.
        if (kind > static_cast<std::uint8_t>(LayerKind::Strip)) throw WireError("a layer of no known kind");
        l.kind = static_cast<LayerKind>(kind);
        l.bitmap = in.u32();
        l.frame = in.i32();
        l.window = in.u32();
        l.x = in.i32();
        l.y = in.i32();
        l.pivotX = in.i32();
        l.pivotY = in.i32();
        for (double* v : {&l.angle, &l.shiftX, &l.shiftY, &l.value, &l.valueY}) *v = in.f64();
    });
    return scene;
}

void putVariables(WireWriter& out, const VariableUpdate& update) {
    out.u8(update.whole);
    const std::size_t n = std::min<std::size_t>(update.values.values().size(), kMaxVariables);
    out.u32(std::uint32_t(n));
    std::size_t written = 0;
    for (const auto& [token, value] : update.values.values()) {
        // Stops at the entry after the last counted one: with n = 2 the third entry finds written
        // at 2 and breaks. Writing more than the count would shift every field that follows.
        if (written++ == n) break;
        out.u32(token);
        out.f64(value);
    }
}

VariableUpdate getVariables(WireReader& in) {
    VariableUpdate update{in.u8() != 0, {}};
    const std::uint32_t n = in.count(kMaxVariables, 12, "variables");
    for (std::uint32_t i = 0; i < n; ++i) {
        // The token is read in a statement of its own because C++ leaves the order of argument
        // evaluation open; two reads inside the call to set could swap token and value.
        const std::uint32_t token = in.u32();
        update.values.set(token, in.f64());
    }
    return update;
}

void putBox(WireWriter& out, const AreaBox& box) {
    for (const std::int64_t v : {box.x, box.y, box.width, box.height}) out.i64(v);
    out.i32(box.cursor);
    out.u32(box.mouseFlags);
}

AreaBox getBox(WireReader& in) {
    AreaBox box;
    for (std::int64_t* v : {&box.x, &box.y, &box.width, &box.height}) *v = in.i64();
    box.cursor = in.i32();
    box.mouseFlags = in.u32();
    return box;
}

void putReport(WireWriter& out, const GaugeReport& report) {
    out.u32(report.gauge);
    out.text(report.problem, kMaxText);
    // The flag tells absent from empty: no tokens sent means no change, while a flag of 1 with a
    // count of 0 means the gauge now reads none.
    out.u8(report.scene.has_value());
    if (report.scene) putScene(out, *report.scene);
    out.u8(report.tokens.has_value());
    if (report.tokens) putWords(out, *report.tokens, kMaxTokens);
    putList(out, report.keyEvents, kMaxReportedCalls, [&](const auto& event) {
        out.u32(event.first);
        out.u32(event.second);
    });
}

// Expects a fresh report: a zero flag leaves scene or tokens as they were instead of clearing
// them. getList provides that by resizing a list that decode started empty.
void getReport(WireReader& in, GaugeReport& report) {
    report.gauge = in.u32();
    report.problem = in.text(kMaxText);
    if (in.u8() != 0) report.scene = getScene(in);
    if (in.u8() != 0) getWords(in, report.tokens.emplace(), kMaxTokens, "tokens");
    getList(in, report.keyEvents, kMaxReportedCalls, 8, "key events", [&](auto& event) {
        event.first = in.u32();
        event.second = in.u32();
    });
}

void putCall(WireWriter& out, const HostCall& call) {
    out.text(call.function, kMaxFunctionName);
    putWords(out, call.args, kMaxCallArguments);
    out.text(call.text, kMaxText);
    out.u32(call.result);
}

void getCall(WireReader& in, HostCall& call) {
    call.function = in.text(kMaxFunctionName);
    getWords(in, call.args, kMaxCallArguments, "arguments");
    call.text = in.text(kMaxText);
    call.result = in.u32();
}

}  // namespace

// Throws WireError for a path over the limit, so a caller must be ready for a request that cannot
// even be encoded; RunnerPool::sendLoad turns this into the gauge's problem.
void put(WireWriter& out, const LoadRequest& m) {
    out.u32(m.gauge);
    putPath(out, m.file);
    putPath(out, m.libraryDir);
}

void get(WireReader& in, LoadRequest& m) {
    m.gauge = in.u32();
    m.file = in.text(kMaxPath);
    m.libraryDir = in.text(kMaxPath);
}

void put(WireWriter& out, const GaugesRequest& m) {
    putVariables(out, m.variables);
    putWords(out, m.gauges, kMaxGauges);
}

void get(WireReader& in, GaugesRequest& m) {
    m.variables = getVariables(in);
    getWords(in, m.gauges, kMaxGauges, "gauges");
}

// The variables travel with the click, so the handler can work with current values without a tick
// before it.
void put(WireWriter& out, const ClickRequest& m) {
    putVariables(out, m.variables);
    out.u32(m.gauge);
    out.i64(m.x);
    out.i64(m.y);
    out.u32(m.flags);
}

void get(WireReader& in, ClickRequest& m) {
    m.variables = getVariables(in);
    m.gauge = in.u32();
    m.x = in.i64();
    m.y = in.i64();
    m.flags = in.u32();
}

void put(WireWriter& out, const FileRequest& m) {
    putPath(out, m.file);
    putPath(out, m.libraryDir);
}

void get(WireReader& in, FileRequest& m) {
    m.file = in.text(kMaxPath);
    m.libraryDir = in.text(kMaxPath);
}

void put(WireWriter& out, const UnloadRequest& m) { out.u32(m.gauge); }

void get(WireReader& in, UnloadRequest& m) { m.gauge = in.u32(); }

void put(WireWriter& out, const LoadReply& m) {
    out.text(m.problem, kMaxText);
    out.text(m.headerName, kMaxText);
}

void get(WireReader& in, LoadReply& m) {
    m.problem = in.text(kMaxText);
    m.headerName = in.text(kMaxText);
}

void put(WireWriter& out, const TickReply& m) {
    out.u32(m.spentMicroseconds);
    putList(out, m.reports, kMaxGauges, [&](const GaugeReport& report) { putReport(out, report); });
}

void get(WireReader& in, TickReply& m) {
    m.spentMicroseconds = in.u32();
    // A report holds at least its gauge, problem length, two flags and its key event count.
    getList(in, m.reports, kMaxGauges, 14, "reports", [&](GaugeReport& report) { getReport(in, report); });
}

void put(WireWriter& out, const ClickReply& m) {
    out.text(m.problem, kMaxText);
    out.u8(m.area.has_value());
    if (m.area) putBox(out, *m.area);
    out.i32(m.handlerResult);
    putList(out, m.calls, kMaxReportedCalls, [&](const HostCall& call) { putCall(out, call); });
}

void get(WireReader& in, ClickReply& m) {
    m.problem = in.text(kMaxText);
    if (in.u8() != 0) m.area = getBox(in);
    m.handlerResult = in.i32();
    // The least a call takes is 16 bytes: the name's length, the argument count, the text's length
    // and the result, four bytes each.
    getList(in, m.calls, kMaxReportedCalls, 16, "calls", [&](HostCall& call) { getCall(in, call); });
}

void put(WireWriter& out, const std::vector<AreaEvents>& m) {
    putList(out, m, kMaxAreas, [&](const AreaEvents& area) {
        putBox(out, area.box);
        putWords(out, area.keyEvents, kMaxReportedCalls);
    });
}

void get(WireReader& in, std::vector<AreaEvents>& m) {
    // An area without key events is its 40-byte box and a four-byte count, 44 bytes.
    getList(in, m, kMaxAreas, kBoxBytes + 4, "click areas", [&](AreaEvents& area) {
        area.box = getBox(in);
        getWords(in, area.keyEvents, kMaxReportedCalls, "key events");
    });
}

void put(WireWriter& out, const RunFacts& m) {
    out.text(m.problem, kMaxText);
    putList(out, m.variables, kMaxFreeVariables, [&](const FreeVariable& v) {
        out.u32(v.token);
        out.i64(v.fromHeader);
    });
    // Offset 0 is a value like any other on the wire, so a missing mouse list is told by the flag
    // and not by a zero.
    out.u8(m.mouseList.has_value());
    if (m.mouseList) out.u32(*m.mouseList);
}

void get(WireReader& in, RunFacts& m) {
    m.problem = in.text(kMaxText);
    getList(in, m.variables, kMaxFreeVariables, 12, "free-standing variables", [&](FreeVariable& v) {
        v.token = in.u32();
        v.fromHeader = in.i64();
    });
    if (in.u8() != 0) m.mouseList = in.u32();
}

}  // namespace host
