#include "host/live/live_panel.h"

#include <algorithm>
#include <cmath>

#include "host/drawing/png.h"
#include "host/drawing/scaling.h"
#include "host/panel/click_report.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

constexpr std::uint32_t kClock = 1;
constexpr std::size_t kMaxQueued = 512;
constexpr auto kTick = std::chrono::microseconds(1'000'000 / kTicksPerSecond);

std::string base64(const std::vector<char>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= std::uint8_t(bytes[i + 2]);
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// What every element of a running gauge shows: when this is unchanged, so is its picture.
std::vector<double> shownBy(const PlacedGauge& placed) {
    std::vector<double> states;
    if (!placed.running()) return states;
    for (const ElementHeader* element : placed.gauge->elements()) {
        const ElementState& s = placed.gauge->state(element);
        states.insert(states.end(), {s.value, s.x, s.y});
    }
    return states;
}

bool sameStates(const std::vector<double>& a, const std::vector<double>& b) {
    // Compared bit for bit: a NaN that stays NaN is no change.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return x == y || (std::isnan(x) && std::isnan(y));
           });
}

Image picture(const PlacedGauge& placed) {
    Image face = placed.renderer->render();
    return face.width == placed.width && face.height == placed.height ? face
                                                                      : scaled(face, placed.width, placed.height);
}

json variableValue(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    json out{{"token", token}, {"value", std::isfinite(raw) ? json(raw) : json(nullptr)}};
    out["shown"] = v != nullptr ? formatDisplayValue(*v, raw) : formatRawValue(token, raw);
    if (v != nullptr && std::isfinite(raw)) out["display"] = toDisplay(*v, raw);
    return out;
}

// {"type": "pictures", "pictures": [{"gauge": 3, "png": "<base64>"}, ...]}: the PNGs are encoded
// side by side, one thread a core, and written straight in (base64 needs no escaping).
std::string picturesMessage(const std::map<std::size_t, Image>& pictures) {
    const std::vector<std::pair<std::size_t, const Image*>> work = [&] {
        std::vector<std::pair<std::size_t, const Image*>> out;
        for (const auto& [gauge, image] : pictures) out.emplace_back(gauge, &image);
        return out;
    }();
    std::vector<std::string> encoded(work.size());
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, work.size());
    std::vector<std::thread> encoders;
    for (std::size_t t = 0; t < threads; ++t)
        encoders.emplace_back([&, t] {
            for (std::size_t i = t; i < work.size(); i += threads)
                encoded[i] = base64(encodePng(*work[i].second, PngSpeed::Fast));
        });
    for (std::thread& encoder : encoders) encoder.join();
    std::string message = R"({"type":"pictures","pictures":[)";
    for (std::size_t i = 0; i < work.size(); ++i)
        message += std::string(i == 0 ? "" : ",") + R"({"gauge":)" + std::to_string(work[i].first) + R"(,"png":")" +
                   encoded[i] + R"("})";
    return message + "]}";
}

std::string cursorName(int cursor) {
    // The simulator's cursors as the page shows them: 1 steps up, 2 steps down, 5 is the hand of a switch.
    switch (cursor) {
        case 1: return "e-resize";
        case 2: return "w-resize";
        case 5: return "pointer";
        case -1:
        case 0: return "default";
        default: return "crosshair";
    }
}

}  // namespace

std::optional<std::string> Watcher::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, wait, [&] { return closed_ || !messages_.empty(); });
    if (messages_.empty()) return std::nullopt;
    std::string message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

bool Watcher::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Watcher::push(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // A page that stopped reading loses its oldest messages, not the panel its memory.
        if (messages_.size() == kMaxQueued) messages_.pop_front();
        messages_.push_back(message);
    }
    ready_.notify_one();
}

void Watcher::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

LivePanel::LivePanel(PanelMaker makePanel, std::vector<NamedState> states)
    : makePanel_(std::move(makePanel)), states_(std::move(states)) {
    rebuild();
    // Which key event each area sends, found once on scratch copies of each gauge.
    for (const PlacedGauge& placed : panel_->gauges())
        if (placed.running() && !areas_.contains(placed.file.string()))
            areas_[placed.file.string()] = discoverAreaEvents(placed.file);
    sender_ = std::thread([this] { runSender(); });
}

LivePanel::~LivePanel() {
    stop();
    {
        std::lock_guard lock(queueMutex_);
        senderStopping_ = true;
    }
    queued_.notify_all();
    sender_.join();
}

void LivePanel::rebuild() {
    panel_ = makePanel_();
    shown_.assign(panel_->gauges().size(), {});
    sentValues_.clear();
    ticks_ = 0;
}

void LivePanel::startClock() { clock_ = std::thread([this] { runClock(); }); }

void LivePanel::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    clockWake_.notify_all();
    if (clock_.joinable()) clock_.join();
    std::lock_guard lock(queueMutex_);
    for (const auto& watcher : watchers_) watcher->close();
    for (const Batch& batch : batches_)
        if (batch.newcomer != nullptr) batch.newcomer->close();
}

void LivePanel::runClock() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        clockWake_.wait(lock, [&] { return stopping_ || playing_; });
        if (stopping_) break;
        next += kTick;
        const auto now = std::chrono::steady_clock::now();
        if (next < now - std::chrono::seconds(1)) next = now;  // fell far behind: don't race to catch up
        clockWake_.wait_until(lock, next, [&] { return stopping_ || !playing_; });
        if (stopping_ || !playing_) continue;
        panel_->advance(1);
        ++ticks_;
        publish({});
    }
}

json LivePanel::status() const {
    json problems = json::array();
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i)
        if (!panel_->gauges()[i].problem.empty())
            problems.push_back({{"gauge", i}, {"problem", panel_->gauges()[i].problem}});
    return {{"type", "status"}, {"playing", playing_}, {"tick", ticks_}, {"problems", problems}};
}

LivePanel::Batch LivePanel::changes(std::vector<std::string> log, bool everything) {
    Batch batch;
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i) {
        const PlacedGauge& placed = panel_->gauges()[i];
        Shown now{shownBy(placed), placed.problem};
        const bool changed = !sameStates(now.states, shown_[i].states) || now.problem != shown_[i].problem;
        if (!everything && !changed) continue;
        if (!everything && shown_[i].problem.empty() && !now.problem.empty()) log.push_back("stopped: " + now.problem);
        if (placed.renderer != nullptr) batch.pictures[i] = picture(placed);
        if (!everything) shown_[i] = std::move(now);
    }
    json values = json::array();
    for (const auto& [token, readers] : panel_->readers()) {
        if (token == kClock) continue;  // it moves every tick and no page shows it
        const double value = panel_->variables().get(token);
        const auto sent = sentValues_.find(token);
        const bool changed = sent == sentValues_.end() || !sameStates({sent->second}, {value});
        if (!everything && !changed) continue;
        values.push_back(variableValue(token, value));
        if (!everything) sentValues_[token] = value;
    }
    if (!values.empty()) batch.messages.push_back(json{{"type", "variables"}, {"values", values}}.dump());
    if (!log.empty()) batch.messages.push_back(json{{"type", "log"}, {"lines", log}}.dump());
    if (everything || !log.empty()) batch.messages.push_back(status().dump());
    return batch;
}

void LivePanel::publish(std::vector<std::string> log) {
    Batch batch = changes(std::move(log), false);
    if (!batch.pictures.empty() || !batch.messages.empty()) queue(std::move(batch));
}

void LivePanel::queue(Batch batch) {
    {
        std::lock_guard lock(queueMutex_);
        if (batch.newcomer == nullptr && !batches_.empty() && batches_.back().newcomer == nullptr) {
            Batch& waiting = batches_.back();
            for (auto& [gauge, image] : batch.pictures) waiting.pictures[gauge] = std::move(image);
            waiting.messages.insert(waiting.messages.end(), batch.messages.begin(), batch.messages.end());
        } else {
            batches_.push_back(std::move(batch));
        }
    }
    queued_.notify_one();
}

// Encodes the pictures and sends each batch, in the order the panel changed.
void LivePanel::runSender() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [&] { return senderStopping_ || !batches_.empty(); });
            if (batches_.empty()) return;
            batch = std::move(batches_.front());
            batches_.pop_front();
        }
        std::vector<std::string> messages;
        if (!batch.pictures.empty()) messages.push_back(picturesMessage(batch.pictures));
        messages.insert(messages.end(), batch.messages.begin(), batch.messages.end());
        std::lock_guard lock(queueMutex_);
        if (batch.newcomer != nullptr) {
            for (const std::string& message : messages) batch.newcomer->push(message);
            watchers_.push_back(batch.newcomer);
            continue;
        }
        std::erase_if(watchers_, [](const std::shared_ptr<Watcher>& w) { return w.use_count() == 1; });
        for (const auto& watcher : watchers_)
            for (const std::string& message : messages) watcher->push(message);
    }
}

std::shared_ptr<Watcher> LivePanel::watch() {
    std::lock_guard lock(mutex_);
    auto watcher = std::make_shared<Watcher>();
    if (stopping_) {
        watcher->close();
        return watcher;
    }
    Batch first = changes({}, true);
    first.newcomer = watcher;
    queue(std::move(first));
    return watcher;
}

json LivePanel::describe() {
    std::lock_guard lock(mutex_);
    json gauges = json::array();
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i) {
        const PlacedGauge& g = panel_->gauges()[i];
        json areas = json::array();
        if (g.running())
            for (const AreaEvents& a : areas_[g.file.string()]) {
                const KeyEvent* e = a.keyEvents.empty() ? nullptr : findKeyEvent(a.keyEvents.front());
                areas.push_back({{"box", {a.x, a.y, a.width, a.height}},
                                 {"cursor", cursorName(a.cursor)},
                                 {"event", a.keyEvents.empty() ? json(nullptr)
                                           : e != nullptr    ? json(std::string(e->name))
                                                             : json(std::to_string(a.keyEvents.front()))}});
            }
        gauges.push_back({{"name", g.name},
                          {"box", {g.x, g.y, g.width, g.height}},
                          {"face", g.renderer ? json::array({g.renderer->width(), g.renderer->height()})
                                              : json::array({g.width, g.height})},
                          {"areas", areas},
                          {"problem", g.problem}});
    }
    json variables = json::array();
    for (const auto& [token, readers] : panel_->readers()) {
        if (token == kClock) continue;
        const Variable* v = findVariable(token);
        json entry = variableValue(token, panel_->variables().get(token));
        entry["readers"] = readers;
        if (v != nullptr) {
            static constexpr const char* kFormats[] = {"number", "switch", "frequency", "squawk"};
            entry["name"] = v->name;
            entry["description"] = v->description;
            entry["format"] = kFormats[static_cast<int>(v->format)];
            entry["unit"] = v->unit;
            entry["range"] = {v->low, v->high};
        }
        variables.push_back(std::move(entry));
    }
    json states = json::array();
    for (const NamedState& state : states_) states.push_back(state.name);
    return {{"size", {panel_->width(), panel_->height()}},
            {"gauges", gauges},
            {"variables", variables},
            {"states", states},
            {"ticksPerSecond", kTicksPerSecond},
            {"status", status()}};
}

json LivePanel::click(int x, int y) {
    std::lock_guard lock(mutex_);
    if (x < 0 || y < 0 || x >= panel_->width() || y >= panel_->height())
        throw BadRequest("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the panel");
    const ClickResult result = panel_->click(x, y);
    panel_->tick();  // the picture answers at once, as after the simulator's next refresh
    std::vector<std::string> log;
    const std::string report = describeClick(result);
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = report.find('\n', start);
        log.push_back(report.substr(start, end - start));
        start = end == std::string::npos ? report.size() : end + 1;
    }
    json out = clickJson(result);
    json sounds = json::array();
    for (const HostCall& call : result.calls)
        if (call.function == "PlaySoundA" && call.result != 0) sounds.push_back(call.text);
    out["sounds"] = sounds;
    publish(std::move(log));
    return out;
}

json LivePanel::set(const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard lock(mutex_);
    std::vector<Assignment> assignments;
    try {
        for (const auto& [variable, value] : values) assignments.push_back(parseAssignment(variable, value));
        checkAssignmentsAreRead(assignments, *panel_);
        applyAssignments(assignments, panel_->variables());
    } catch (const ScenarioError& error) {
        throw BadRequest(error.what());
    }
    json answer = json::array();
    std::vector<std::string> log;
    for (const Assignment& a : assignments) {
        answer.push_back(variableValue(a.token, panel_->variables().get(a.token)));
        log.push_back("set " + tokenName(a.token) + " to " + answer.back()["shown"].get<std::string>());
        if (a.warning.empty()) continue;
        answer.back()["warning"] = a.warning;
        log.push_back("warning: " + a.warning);
    }
    // While the clock runs, its next tick shows the change; paused, the gauges refresh now.
    if (!playing_) panel_->tick();
    publish(std::move(log));
    return answer;
}

json LivePanel::control(const std::string& action) {
    std::lock_guard lock(mutex_);
    if (action == "play") {
        playing_ = true;
    } else if (action == "pause") {
        playing_ = false;
    } else if (action == "step") {
        playing_ = false;
        panel_->advance(1);
        ++ticks_;
    } else if (action == "reset") {
        rebuild();
    } else {
        throw BadRequest("'" + action + "' is not an action (play, pause, step or reset)");
    }
    clockWake_.notify_all();
    publish({action == "reset" ? "reset: every gauge loaded afresh, every variable 0" : action});
    return status();
}

json LivePanel::loadState(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto state = std::ranges::find(states_, name, &NamedState::name);
    if (state == states_.end()) throw BadRequest("no named state '" + name + "'");
    rebuild();
    runScenario(state->scenario, *panel_, {});
    publish({"state " + name + " loaded"});
    return status();
}

}  // namespace host
