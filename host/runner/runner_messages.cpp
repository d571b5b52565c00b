#include "host/runner/runner_messages.h"

namespace host {
namespace {

void putScene(WireWriter& out, const Scene& scene) {
    out.u32(std::uint32_t(scene.layers.size()));
    for (const Layer& l : scene.layers) {
        out.u8(static_cast<std::uint8_t>(l.kind));
        out.u32(l.bitmap);
        out.i32(l.frame);
        out.u32(l.window);
        out.i32(l.x);
        out.i32(l.y);
        out.i32(l.pivotX);
        out.i32(l.pivotY);
        for (const double v : {l.angle, l.shiftX, l.shiftY, l.value, l.valueY}) out.f64(v);
    }
}

Scene getScene(WireReader& in) {
    constexpr std::size_t kLayerBytes = 1 + 7 * 4 + 5 * 8;
    Scene scene;
    scene.layers.resize(in.count(kMaxLayers, kLayerBytes, "layers"));
    for (Layer& l : scene.layers) {
        const std::uint8_t kind = in.u8();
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
    }
    return scene;
}

void putCall(WireWriter& out, const HostCall& call) {
    out.text(call.function);
    out.u32(std::uint32_t(call.args.size()));
    for (const std::uint32_t arg : call.args) out.u32(arg);
    out.text(call.text);
    out.u32(call.result);
}

HostCall getCall(WireReader& in) {
    HostCall call;
    call.function = in.text(64);
    call.args.resize(in.count(8, 4, "arguments"));
    for (std::uint32_t& arg : call.args) arg = in.u32();
    call.text = in.text(kMaxText);
    call.result = in.u32();
    return call;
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

}  // namespace

void putVariables(WireWriter& out, const Variables& variables) {
    out.u32(std::uint32_t(variables.values().size()));
    for (const auto& [token, value] : variables.values()) {
        out.u32(token);
        out.f64(value);
    }
}

void getVariables(WireReader& in, Variables& variables) {
    const std::uint32_t n = in.count(kMaxVariables, 12, "variables");
    variables = {};  // each request carries its panel's whole store
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t token = in.u32();
        variables.set(token, in.f64());
    }
}

void putReport(WireWriter& out, const GaugeReport& report) {
    out.u32(report.gauge);
    out.text(report.problem);
    out.u8(report.scene.has_value());
    if (report.scene) putScene(out, *report.scene);
    out.u8(report.tokens.has_value());
    if (report.tokens) {
        out.u32(std::uint32_t(report.tokens->size()));
        for (const std::uint32_t token : *report.tokens) out.u32(token);
    }
    out.u32(std::uint32_t(report.keyEvents.size()));
    for (const auto& [id, value] : report.keyEvents) {
        out.u32(id);
        out.u32(value);
    }
}

GaugeReport getReport(WireReader& in) {
    GaugeReport report;
    report.gauge = in.u32();
    report.problem = in.text(kMaxText);
    if (in.u8() != 0) report.scene = getScene(in);
    if (in.u8() != 0) {
        report.tokens.emplace(in.count(kMaxTokens, 4, "tokens"));
        for (std::uint32_t& token : *report.tokens) token = in.u32();
    }
    report.keyEvents.resize(in.count(kMaxReportedCalls, 8, "key events"));
    for (auto& [id, value] : report.keyEvents) {
        id = in.u32();
        value = in.u32();
    }
    return report;
}

void putClick(WireWriter& out, const ClickReply& reply) {
    out.text(reply.problem);
    out.u8(reply.area.has_value());
    if (reply.area) putBox(out, *reply.area);
    out.i32(reply.handlerResult);
    const std::size_t shown = std::min<std::size_t>(reply.calls.size(), kMaxReportedCalls);
    out.u32(std::uint32_t(shown));
    for (std::size_t i = 0; i < shown; ++i) putCall(out, reply.calls[i]);
}

ClickReply getClick(WireReader& in) {
    ClickReply reply;
    reply.problem = in.text(kMaxText);
    if (in.u8() != 0) reply.area = getBox(in);
    reply.handlerResult = in.i32();
    const std::uint32_t n = in.count(kMaxReportedCalls, 16, "calls");
    for (std::uint32_t i = 0; i < n; ++i) reply.calls.push_back(getCall(in));
    return reply;
}

void putAreaEvents(WireWriter& out, const std::vector<AreaEvents>& areas) {
    out.u32(std::uint32_t(std::min<std::size_t>(areas.size(), kMaxAreas)));
    for (std::size_t i = 0; i < areas.size() && i < kMaxAreas; ++i) {
        putBox(out, areas[i].box);
        const std::size_t events = std::min<std::size_t>(areas[i].keyEvents.size(), kMaxReportedCalls);
        out.u32(std::uint32_t(events));
        for (std::size_t e = 0; e < events; ++e) out.u32(areas[i].keyEvents[e]);
    }
}

std::vector<AreaEvents> getAreaEvents(WireReader& in) {
    std::vector<AreaEvents> areas(in.count(kMaxAreas, 44, "click areas"));
    for (AreaEvents& area : areas) {
        area.box = getBox(in);
        area.keyEvents.resize(in.count(kMaxReportedCalls, 4, "key events"));
        for (std::uint32_t& id : area.keyEvents) id = in.u32();
    }
    return areas;
}

}  // namespace host
