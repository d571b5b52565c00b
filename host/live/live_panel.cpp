/*
 * Runs one panel in real time and tells the pages watching it what changed, as JSON messages. The
 * clock thread advances the panel; changes() compares it with what was last sent and builds
 * messages from the differences, and tellWatchers puts them in each page's Watcher queue. A second
 * thread follows files on disk and swaps in a new panel, library or set of states. mutex_ guards
 * the panel and the records of what was sent; private helpers such as publish, changes, status and
 * summaryLocked expect it held. Slow reading of files is mostly done before taking it, so the
 * clock is not held up.
 */
#include "host/live/live_panel.h"

#include <algorithm>
#include <cmath>

#include "host/drawing/png.h"
#include "host/drawing/resample.h"
#include "host/reader/bitmap_format.h"
#include "host/reader/text.h"
#include "host/panel/click_report.h"
#include "host/panel/needle_ranges.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

constexpr std::uint32_t kClock = 1;
constexpr std::size_t kMaxQueued = 512;
constexpr auto kTick = std::chrono::microseconds(1'000'000 / kTicksPerSecond);

// NaN counts as equal to NaN here; by == alone a variable holding NaN would look changed and be
// sent again each time.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A number the page reads: a double that is not finite becomes null.
json number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// [kind, bitmap, window, x, y, pivotX, pivotY, angle, shiftX, shiftY]
json layerJson(const Layer& l) {
    // Places are whole numbers; the angle and shifts are doubles and pass through number(), since
    // JSON has no way to write NaN or infinity.
    return json::array({static_cast<int>(l.kind), l.bitmap, l.window, l.x, l.y, l.pivotX, l.pivotY, number(l.angle),
                        number(l.shiftX), number(l.shiftY)});
}

// Whether only what moves changed (a needle's angle, an icon's bitmap, a strip's
// shift), so the page can be told just that.
bool sameShape(const Scene& a, const Scene& b) {
    // False makes changes() send the gauge's layers whole. An icon's bitmap is left out of the
    // comparison because addMoves can report it; another kind of layer with a new bitmap has to be
    // sent whole.
    if (a.layers.size() != b.layers.size()) return false;
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const Layer &x = a.layers[i], &y = b.layers[i];
        if (x.kind != y.kind || x.window != y.window || x.x != y.x || x.y != y.y || x.pivotX != y.pivotX ||
            x.pivotY != y.pivotY || (x.kind != LayerKind::Icon && x.bitmap != y.bitmap))
            return false;
    }
    return true;
}

// [gauge, layer, angle], [gauge, layer, bitmap] or [gauge, layer, shiftX, shiftY] for each layer that moved.
void addMoves(std::size_t gauge, const Scene& before, const Scene& now, json& moves) {
    // Both scenes must have the same shape, which changes() checks first; otherwise `before` could
    // be shorter than `now`. The moves carry the new values themselves, not differences, so a page
    // that gets one twice shows the same.
    for (std::size_t i = 0; i < now.layers.size(); ++i) {
        const Layer &was = before.layers[i], &is = now.layers[i];
        if (was.samePicture(is)) continue;
        switch (is.kind) {
            case LayerKind::Needle: moves.push_back({gauge, i, number(is.angle)}); break;
            case LayerKind::Icon: moves.push_back({gauge, i, is.bitmap}); break;
            case LayerKind::Strip: moves.push_back({gauge, i, number(is.shiftX), number(is.shiftY)}); break;
            // Nothing to tell: the place and bitmap of a static layer are part of the shape
            // already compared.
            case LayerKind::Static: break;
        }
    }
}

std::string shownValue(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    return v != nullptr ? formatDisplayValue(*v, raw) : formatRawValue(token, raw);
}

std::string variableName(std::uint32_t token) {
    const Variable* v = findVariable(token);
    return v != nullptr ? std::string(v->name) : "token " + std::to_string(token);
}

// A click and what followed, in the catalogue's words.
LogEntry clickEntry(const ClickResult& click) {
    // Returns here because everything below reads click.gauge.
    if (click.gauge == nullptr)
        return {"click at (" + std::to_string(click.x) + ", " + std::to_string(click.y) + "): no gauge there"};
    LogEntry entry{"click on " + click.gauge->name};
    std::vector<std::string> events;
    for (const HostCall& call : click.calls) {
        // Only calls that carry both arguments count as events; the first argument is the event,
        // shown by its number when the catalogue lacks it.
        if (call.function == "sendKeyEvent" && call.args.size() == 2) {
            const KeyEvent* e = findKeyEvent(call.args[0]);
            events.push_back(e != nullptr ? std::string(e->name) : "key event " + std::to_string(call.args[0]));
        } else if (call.function == "PlaySoundA") {
            entry.lines.push_back((call.result != 0 ? "plays " : "cannot find the sound ") + printable(call.text));
        }
    }
    // The order decides the title. A fault without an area means the gauge is stopped; a fault
    // with an area still names the events sent, as "click on X: A, B", and the reason follows as a
    // line of its own.
    if (!click.fault.empty() && !click.area) entry.title += ": the gauge is stopped";
    else if (!click.area) entry.title += ": no click area there";
    else if (events.empty()) entry.title += ": an area that sends no key event";
    else
        for (std::size_t i = 0; i < events.size(); ++i) entry.title += (i == 0 ? ": " : ", ") + events[i];
    for (const VariableChange& change : click.changes)
        entry.lines.push_back(variableName(change.token) + ": " + shownValue(change.token, change.before) + " → " +
                              shownValue(change.token, change.after));
    entry.lines.insert(entry.lines.end(), click.notes.begin(), click.notes.end());
    if (!click.fault.empty()) {
        entry.lines.push_back("stopped: " + click.fault);
        entry.kind = "stopped";
    }
    return entry;
}

json entryJson(const LogEntry& entry) { return {{"title", entry.title}, {"lines", entry.lines}, {"kind", entry.kind}}; }

// Cuts one bitmap into the picture a page needs, working on a copy. Opaque leaves it as it is,
// Clear makes its transparent pixels see-through, Opening keeps only the pixels of exactly 1, 1, 1
// and paints them white as a mask, and Overlay makes both transparent and opening pixels
// see-through.
Image bitmapPart(const Image& source, BitmapPart part) {
    constexpr Pixel kOpening{1, 1, 1, 255};
    Image out = source;
    for (Pixel& p : out.pixels) {
        switch (part) {
            case BitmapPart::Opaque: break;
            case BitmapPart::Clear: p.a = isTransparent(p) ? 0 : 255; break;
            case BitmapPart::Opening: p = p == kOpening ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 0}; break;
            case BitmapPart::Overlay: p.a = isTransparent(p) || p == kOpening ? 0 : 255; break;
        }
    }
    return out;
}

// "shown" is always there as text. "display" needs both a catalogue entry and a finite value, so a
// page has to cope without it; "value" is null when the number is not finite.
json variableValue(std::uint32_t token, double raw) {
    const Variable* v = findVariable(token);
    json out{{"token", token}, {"value", std::isfinite(raw) ? json(raw) : json(nullptr)}};
    out["shown"] = v != nullptr ? formatDisplayValue(*v, raw) : formatRawValue(token, raw);
    if (v != nullptr && std::isfinite(raw)) out["display"] = toDisplay(*v, raw);
    return out;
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

// Waits at most `wait` for a message or for close(). After close() the messages still queued are
// handed out first, so nothing returned means either that time ran out or that the queue is closed
// and empty; closed() tells which.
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
    // Outside the block, so the woken reader does not run into a mutex still held here.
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
    // No lock is needed: the clock and the follower are started by calls of their own, so no other
    // thread knows this object yet.
    rebuild(makePanel_());
    learnLibraries();
}

// The threads use the members, and a std::thread destroyed while joinable ends the program, so
// both are joined first.
LivePanel::~LivePanel() { stop(); }

// A library whose gauges were all taken off the panel keeps its number: the pages know its bitmaps by it.
void LivePanel::learnLibraries() {
    // libraries_ only grows, and a library's number is its place in it. Call this whenever the
    // gauges may have changed and before a summary goes out, since the summary reads libraries_,
    // areas_ and needleRanges_.
    for (const PlacedGauge& placed : panel_->gauges()) {
        if (std::ranges::find(libraries_, placed.file) == libraries_.end()) libraries_.push_back(placed.file);
        // Which key event each area sends, found once on a fresh load of each library.
        if (placed.running() && !areas_.contains(placed.file.string())) {
            areas_[placed.file.string()] = discoverAreaEvents(*panel_, placed);
            // What its needles can show, which the page's sliders span.
            std::vector<NeedleRange> needles;
            try {
                needles = needleRanges(placed.file);
            } catch (const LoadError&) {
                // it is running, so it read cleanly; a file changed under us meanwhile shows at its reload
            }
            for (const NeedleRange& needle : needles) {
                // Several needles can show one variable, also from different libraries; the range
                // becomes wide enough for all of them. After -10 to 50, a needle of 0 to 100 makes
                // it -10 to 100.
                auto [found, fresh] = needleRanges_.try_emplace(needle.token, needle.low, needle.high);
                auto& [low, high] = found->second;
                if (!fresh) low = std::min(low, needle.low), high = std::max(high, needle.high);
            }
        }
    }
}

// For a panel the pages must build anew. The "panel" message with "kept" null goes first, because
// the scenes after it use the new gauge numbers.
void LivePanel::publishAfresh(std::vector<LogEntry> log) {
    ++layouts_;
    std::vector<std::string> messages{json{{"type", "panel"}, {"panel", summaryLocked()}, {"kept", nullptr}}.dump()};
    // With `everything` set, changes() neither reads nor fills the sent scenes and problems, so it
    // works even when they still have the old panel's length. They are filled again below.
    for (std::string& message : changes(std::move(log), true, true)) messages.push_back(std::move(message));
    // What the pages now show.
    sentScenes_.clear();
    sentProblems_.clear();
    for (const PlacedGauge& placed : panel_->gauges()) {
        sentScenes_.push_back(placed.scene);
        sentProblems_.push_back(placed.problem);
    }
    for (const auto& [token, readers] : panel_->readers()) sentValues_[token] = panel_->variables().get(token);
    tellWatchers(messages);
}

void LivePanel::reloadLibrary(const std::filesystem::path& file) {
    const FreshArt fresh = readArtAfresh(file);  // read before the panel's lock is taken
    std::lock_guard lock(mutex_);
    // From here on the order matters: the panel takes the new library, what was learnt or drawn
    // from the old one is dropped, and only then does learnLibraries look at it again.
    panel_->reload(file, fresh);
    areas_.erase(file.string());
    // pngs_ is keyed by library number, so the number is turned back into its file to find the
    // pictures that are out of date.
    std::erase_if(pngs_, [&](const auto& entry) {
        const std::size_t library = std::get<0>(entry.first);
        return library < libraries_.size() && libraries_[library] == file;
    });
    // The version goes out in the summary, which tells the pages that the library's bitmaps are no
    // longer the same.
    ++versions_[file];
    learnLibraries();
    LogEntry entry{file.filename().string() + " changed: loaded afresh"};
    for (const PlacedGauge& placed : panel_->gauges())
        if (placed.file == file && !placed.problem.empty()) {
            entry.lines.push_back("stopped: " + placed.problem);
            entry.kind = "stopped";
        }
    publishAfresh({entry});
}

void LivePanel::reloadConfiguration() {
    // Made, its file read, before the panel's lock is taken: reading holds up nothing of the panel's.
    std::unique_ptr<Panel> fresh;
    std::string unreadable;
    try {
        fresh = makePanel_();
    } catch (const std::exception& error) {
        unreadable = error.what();
    }
    std::lock_guard lock(mutex_);
    if (!fresh) {
        // A configuration saved half-way, or wrong: the panel goes on as it was until it reads again.
        publish({{"the panel configuration changed but cannot be read: " + unreadable, {}, "error"}});
        return;
    }
    // Copied before the old panel is replaced, which destroys it.
    const Variables kept = panel_->variables();
    panel_ = std::move(fresh);
    // The count belongs to the old panel's notes; the new one starts its own list.
    sentNotes_ = 0;
    panel_->variables() = kept;
    // The gauges draw once with the variables carried over, so publishAfresh sends scenes that fit
    // them.
    panel_->tick();
    pngs_.clear();
    for (auto& [file, version] : versions_) ++version;
    learnLibraries();
    publishAfresh({{"the panel configuration changed: the panel is made afresh, its variables kept"}});
}

// Start it at most once: assigning to a thread that is still joinable ends the program. stop()
// joins it.
void LivePanel::follow(Following following) {
    follower_ = std::thread([this, following = std::move(following)] { runFollowing(following); });
}

namespace {

// What tells a file changed: when it was last written and how long it is; nothing for a file that is not there.
using Signature = std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>>;

// Errors come back as a code, not an exception. A file that is gone gives nothing, which differs
// from its earlier signature, so its removal counts as a change too.
Signature signatureOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    return error ? std::nullopt : Signature(std::pair(written, size));
}

// One signature for the whole folder: the latest write time and the sum of the sizes.
Signature folderSignature(const std::filesystem::path& folder) {
    std::error_code error;
    auto latest = std::filesystem::file_time_type::min();  // the clock's zero lies ahead of today's files
    std::uintmax_t sizes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (const Signature file = signatureOf(entry.path())) {
            latest = std::max(latest, file->first);
            // The extra 1 makes an empty file count: files of 10 and 0 bytes give 11 + 1 = 12, and
            // removing the empty one gives 11.
            sizes += file->second + 1;
        }
    return Signature(std::pair(latest, sizes));
}

}  // namespace

// Every quarter second, what is followed is looked at; a change is taken once it has held still for one look, so
// a file being written (a linker's output, an editor's save) is read whole.
void LivePanel::runFollowing(Following following) {
    constexpr auto kLook = std::chrono::milliseconds(250);
    // `last` is what the previous look saw, `settled` the state last acted on.
    struct Seen {
        Signature last, settled;
    };
    std::map<std::string, Seen> seen;
    const auto changed = [&](const std::string& key, const Signature& now) {
        // The first look fills both, so files as found at the start are no change. After that,
        // with A settled, looks of B, B, B give no, yes, no: the first B differs from the last
        // look, the second holds still, the third is settled already.
        Seen& s = seen.try_emplace(key, Seen{now, now}).first->second;
        const bool stillAndNew = now == s.last && now != s.settled;
        s.last = now;
        if (stillAndNew) s.settled = now;
        return stillAndNew;
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // This wait is both the pause between looks and the way out: stop() sets stopping_ and
            // wakes it. The lock ends with the block, because the reloads below take it
            // themselves.
            if (clockWake_.wait_for(lock, kLook, [&] { return stopping_; })) return;
        }
        try {
            if (following.configuration && changed("config", signatureOf(*following.configuration)))
                reloadConfiguration();
            if (following.states && changed("states", folderSignature(*following.states))) {
                // Read before the lock is taken. If reading fails, states_ stays as it was and
                // only an error is logged.
                std::optional<std::vector<NamedState>> states;
                std::string unreadable;
                try {
                    states = readNamedStates(*following.states);
                } catch (const std::exception& error) {
                    unreadable = error.what();
                }
                std::lock_guard lock(mutex_);
                if (states) {
                    states_ = std::move(*states);
                    // The summary lists the states' names, so the pages are given it again.
                    publishAfresh({{"the named states changed"}});
                } else {
                    publish({{"the named states changed but cannot be read: " + unreadable, {}, "error"}});
                }
            }
            for (const Following::Source& source : following.sources) {
                const std::vector<std::filesystem::path> files = source.files();
                // Starts with a value, not empty, because the loop reads it; a source with no
                // files then has a steady signature of its own.
                Signature all = Signature(std::pair(std::filesystem::file_time_type::min(), std::uintmax_t{0}));
                for (const auto& file : files)
                    if (const Signature one = signatureOf(file))
                        all = std::pair(std::max(all->first, one->first), all->second + one->second + 1);
                if (!changed("source " + source.name, all)) continue;
                // Runs without the lock, so the panel goes on during a build. The change is
                // already marked settled, so a failed build is tried again only after its files
                // change again.
                if (const std::optional<std::string> why = source.make()) {
                    std::lock_guard lock(mutex_);
                    publish({{"the gauge could not be built: " + *why, {}, "error"}});
                }
            }
            if (!following.libraries) continue;
            std::vector<std::filesystem::path> libraries;
            {
                std::lock_guard lock(mutex_);
                // A copy, because reloadLibrary takes the lock itself and other threads can add to
                // libraries_ meanwhile.
                libraries = libraries_;
            }
            for (const auto& file : libraries)
                if (changed("library " + file.string(), signatureOf(file))) reloadLibrary(file);
        } catch (const std::exception& error) {
            // An exception leaving a thread ends the program, so it becomes a log entry. The rest
            // of this look is skipped; the next one comes as usual.
            std::lock_guard lock(mutex_);
            publish({{"following the files failed: " + std::string(error.what()), {}, "error"}});
        }
    }
}

// Swaps in a panel with nothing yet sent of it. The records get the new panel's length because
// changes() indexes them by gauge, and blank scenes and no values make the next publish send the
// gauges' layers and the variables whole. playing_ is left alone, so a running clock goes on with
// the new panel.
void LivePanel::rebuild(std::unique_ptr<Panel> fresh) {
    panel_ = std::move(fresh);
    sentNotes_ = 0;
    sentScenes_.assign(panel_->gauges().size(), {});
    sentProblems_.assign(panel_->gauges().size(), {});
    sentValues_.clear();
    ticks_ = 0;
}

void LivePanel::startClock() { clock_ = std::thread([this] { runClock(); }); }

// Can be called again: stopping_ makes later calls return at once.
void LivePanel::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        // Closed so that pages waiting in Watcher::next wake up and see the end.
        for (const auto& watcher : watchers_) watcher->close();
    }
    clockWake_.notify_all();
    // Joined after the lock is released, since both threads need mutex_ to see stopping_.
    if (clock_.joinable()) clock_.join();
    if (follower_.joinable()) follower_.join();
}

// The lock is held all through except in the waits, so a tick and a request never work on the
// panel at the same time.
void LivePanel::runClock() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        clockWake_.wait(lock, [&] { return stopping_ || playing_; });
        if (stopping_) break;
        // Counted on from the previous due time rather than from now, so the time a tick takes
        // does not add up to a slower clock.
        next += kTick;
        const auto now = std::chrono::steady_clock::now();
        // Also what happens after a long pause: `next` is far in the past, becomes now, and the
        // first tick follows at once. When less than a second behind, the missed ticks are run one
        // after another.
        if (next < now - std::chrono::seconds(1)) next = now;  // fell far behind: don't race to catch up
        // Ends early on pause or stop, and the check that follows then drops this tick.
        clockWake_.wait_until(lock, next, [&] { return stopping_ || !playing_; });
        if (stopping_ || !playing_) continue;
        std::vector<LogEntry> log;
        try {
            panel_->advance(1);
        } catch (const std::exception& error) {
            // Nothing a gauge or a runner does may stop the clock.
            log.push_back({"tick failed: " + std::string(error.what()), {}, "error"});
        }
        ++ticks_;
        // The status goes out once a second, so the page's tick count keeps moving.
        publish(std::move(log), ticks_ % kTicksPerSecond == 0);
    }
}

json LivePanel::status() const {
    json problems = json::array();
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i)
        if (!panel_->gauges()[i].problem.empty())
            problems.push_back({{"gauge", i}, {"problem", panel_->gauges()[i].problem}});
    return {{"type", "status"}, {"playing", playing_}, {"tick", ticks_}, {"problems", problems}};
}

// Works in two ways. Without `everything` it compares with the scenes, problems and values last
// sent, returns only the differences and records them as sent, so its messages must reach all
// watchers. With `everything` it describes the whole panel and leaves those three records alone,
// which lets watch() use it for a single page.
std::vector<std::string> LivePanel::changes(std::vector<LogEntry> log, bool everything, bool statusDue) {
    std::vector<std::string> messages;
    // Gauges moved out of a runner they shared: said once, as they happen.
    for (; sentNotes_ < panel_->runnerNotes().size(); ++sentNotes_)
        log.push_back({panel_->runnerNotes()[sentNotes_], {}, "moved"});
    json scenes = json::array(), moves = json::array();
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i) {
        const PlacedGauge& placed = panel_->gauges()[i];
        // Logged when a problem appears or changes, not when it goes away. The status is sent
        // along because it carries the list of problems.
        if (!everything && placed.problem != sentProblems_[i] && !placed.problem.empty()) {
            log.push_back({"stopped: " + placed.problem, {}, "stopped"});
            statusDue = true;
        }
        if (everything || !sameShape(sentScenes_[i], placed.scene)) {
            json layers = json::array();
            for (const Layer& layer : placed.scene.layers) layers.push_back(layerJson(layer));
            scenes.push_back({{"gauge", i}, {"layers", layers}});
        } else {
            addMoves(i, sentScenes_[i], placed.scene, moves);
        }
        if (everything) continue;
        sentScenes_[i] = placed.scene;
        sentProblems_[i] = placed.problem;
    }
    // Scenes go ahead of moves, then variables, log and status; a kind with nothing to say is left
    // out.
    if (!scenes.empty()) messages.push_back(json{{"type", "scenes"}, {"gauges", scenes}}.dump());
    if (!moves.empty()) messages.push_back(json{{"type", "moves"}, {"moves", moves}}.dump());
    json values = json::array();
    for (const auto& [token, readers] : panel_->readers()) {
        if (token == kClock) continue;  // it moves every tick and no page shows it
        const double value = panel_->variables().get(token);
        // A variable with no record, as after rebuild, counts as changed.
        const auto sent = sentValues_.find(token);
        if (!everything && sent != sentValues_.end() && same(sent->second, value)) continue;
        values.push_back(variableValue(token, value));
        if (!everything) sentValues_[token] = value;
    }
    if (!values.empty()) messages.push_back(json{{"type", "variables"}, {"values", values}}.dump());
    if (!log.empty()) {
        json entries = json::array();
        for (const LogEntry& entry : log) entries.push_back(entryJson(entry));
        messages.push_back(json{{"type", "log"}, {"entries", entries}}.dump());
    }
    if (everything || statusDue) messages.push_back(status().dump());
    return messages;
}

void LivePanel::publish(std::vector<LogEntry> log, bool statusDue) {
    const std::vector<std::string> messages = changes(std::move(log), false, statusDue);
    tellWatchers(messages);
}

// The full picture is queued and the page added under one lock, so no change can fall between the
// two.
std::shared_ptr<Watcher> LivePanel::watch() {
    std::lock_guard lock(mutex_);
    auto watcher = std::make_shared<Watcher>();
    if (stopping_) {
        // After stop() the page gets a queue already closed and ends at once instead of waiting
        // for messages.
        watcher->close();
        return watcher;
    }
    // A page that asked for the panel before it was laid out anew learns of it before what its gauges show.
    if (layouts_ > 0) watcher->push(json{{"type", "panel"}, {"panel", summaryLocked()}, {"kept", nullptr}}.dump());
    for (const std::string& message : changes({}, true, true)) watcher->push(message);
    watchers_.push_back(watcher);
    return watcher;
}

int LivePanel::relayout(const std::function<Relaid(Panel&)>& edit) {
    std::lock_guard lock(mutex_);
    // `edit` runs with the panel's lock held and may take the layout editor's own inside it; that
    // order must be the same everywhere. If it throws, nothing below has happened and the pages
    // hear nothing.
    const Relaid relaid = edit(*panel_);
    // The pages hold what was sent of each gauge kept; a gauge loaded afresh is sent whole.
    std::vector<Scene> scenes;
    std::vector<std::string> problems;
    json kept = json::array();
    for (std::size_t i = 0; i < panel_->gauges().size(); ++i) {
        // With `kept` as {0, none, 1}, gauge 2 takes over what was sent of old gauge 1, and gauge
        // 1 starts blank. Gauges past the end of the list count as new, so an empty list sends all
        // of them whole.
        const auto from = i < relaid.kept.size() ? relaid.kept[i] : std::nullopt;
        scenes.push_back(from ? sentScenes_.at(*from) : Scene{});
        problems.push_back(from ? sentProblems_.at(*from) : std::string());
        kept.push_back(from ? json(*from) : json(nullptr));
    }
    sentScenes_ = std::move(scenes);
    sentProblems_ = std::move(problems);
    learnLibraries();
    ++layouts_;
    // Must go before publish, whose scenes and moves already use the new gauge numbers.
    tellWatchers(
        {json{{"type", "panel"}, {"panel", summaryLocked()}, {"kept", kept}, {"editing", relaid.editing}}.dump()});
    publish({{relaid.said}});
    return layouts_;
}

json LivePanel::summary() {
    std::lock_guard lock(mutex_);
    return summaryLocked();
}

// Pages that went away are forgotten here.
void LivePanel::tellWatchers(const std::vector<std::string>& messages) {
    // A count of 1 means only this list still holds the watcher: the page's side has let go of it.
    std::erase_if(watchers_, [](const std::shared_ptr<Watcher>& w) { return w.use_count() == 1 || w->closed(); });
    for (const auto& watcher : watchers_)
        for (const std::string& message : messages) watcher->push(message);
}

// Describes the panel for a page that builds itself from nothing. Not const, because looking up
// versions_ and areas_ by [] adds an entry where there is none.
json LivePanel::summaryLocked() {
    json libraries = json::array();
    for (const std::filesystem::path& file : libraries_) {
        // A library whose gauges were all taken off the panel keeps its number, with no bitmaps.
        const auto placed = std::ranges::find(panel_->gauges(), file, &PlacedGauge::file);
        json bitmaps = json::array();
        if (placed != panel_->gauges().end() && placed->art != nullptr)
            for (const Resource& resource : placed->art->file().resources())
                if (resource.type == kBitmapResource) bitmaps.push_back(resource.id);
        libraries.push_back({{"file", file.filename().string()}, {"bitmaps", bitmaps}, {"version", versions_[file]}});
    }
    json gauges = json::array();
    for (const PlacedGauge& g : panel_->gauges()) {
        json areas = json::array();
        if (g.running())
            for (const AreaEvents& a : areas_[g.file.string()]) {
                // An area can send several key events; the page is told the first. It is null when
                // there is none, and the number as text when the catalogue does not know it.
                const KeyEvent* e = a.keyEvents.empty() ? nullptr : findKeyEvent(a.keyEvents.front());
                areas.push_back({{"box", {a.box.x, a.box.y, a.box.width, a.box.height}},
                                 {"cursor", cursorName(a.box.cursor)},
                                 {"event", a.keyEvents.empty() ? json(nullptr)
                                           : e != nullptr    ? json(std::string(e->name))
                                                             : json(std::to_string(a.keyEvents.front()))}});
            }
        // The number the pages ask bitmaps by; it is given only when the gauge has its art.
        const auto library = std::ranges::find(libraries_, g.file) - libraries_.begin();
        gauges.push_back({{"name", g.name},
                          {"box", {g.x, g.y, g.width, g.height}},
                          {"sheet", g.sheet},
                          {"placed", {g.placed.x, g.placed.y, g.placed.width, g.placed.height}},
                          {"face", {g.faceWidth(), g.faceHeight()}},
                          {"library", g.art != nullptr ? json(library) : json(nullptr)},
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
            // Indexed by the value of Format, so the words must stay in the order of its
            // enumerators.
            static constexpr const char* kFormats[] = {"number", "switch", "frequency", "squawk"};
            entry["name"] = v->name;
            entry["description"] = v->description;
            entry["format"] = kFormats[static_cast<int>(v->format)];
            entry["unit"] = v->unit;
            entry["range"] = {v->low, v->high};
            // The needles' range is in raw values, so both ends are converted to the unit the page
            // displays.
            const auto needle = needleRanges_.find(token);
            if (needle != needleRanges_.end() && v->format == Format::Number)
                entry["sliderRange"] = {toDisplay(*v, needle->second.first), toDisplay(*v, needle->second.second)};
        }
        variables.push_back(std::move(entry));
    }
    json states = json::array();
    for (const NamedState& state : states_) states.push_back(state.name);
    json sheets = json::array();
    for (const Panel::SheetPlace& place : panel_->sheets()) {
        const Sheet& sheet = *place.sheet;
        sheets.push_back({{"section", sheet.section},
                          {"title", sheet.title},
                          {"box", {place.x, place.y, sheet.background.width, sheet.background.height}},
                          {"design", {sheet.design.width, sheet.design.height}},
                          {"texture", sheet.texture},
                          {"visible", sheet.visible}});
    }
    return {{"size", {panel_->width(), panel_->height()}},
            {"sheets", sheets},
            {"libraries", libraries},
            {"gauges", gauges},
            {"variables", variables},
            {"states", states},
            {"ticksPerSecond", kTicksPerSecond},
            {"layout", layouts_},
            {"status", status()}};
}

std::optional<std::string> LivePanel::bitmap(std::size_t library, std::uint32_t id, BitmapPart part,
                                            std::optional<GaugeBox> at) {
    std::lock_guard lock(mutex_);
    if (library >= libraries_.size()) return std::nullopt;
    // Pictures made for one place and size are not kept in pngs_; only whole bitmaps are.
    if (at) return placedBitmap(library, id, part, *at);
    const auto key = std::make_tuple(library, id, part);
    if (const auto found = pngs_.find(key); found != pngs_.end()) return found->second;
    // Any gauge from the library will do, as they share its file; with none on the panel there is
    // no art to draw from.
    const auto placed = std::ranges::find(panel_->gauges(), libraries_[library], &PlacedGauge::file);
    if (placed == panel_->gauges().end() || placed->art == nullptr) return std::nullopt;
    try {
        const std::vector<char> png = encodePng(bitmapPart(placed->art->bitmap(id), part), PngSpeed::Small);
        return pngs_[key] = std::string(png.begin(), png.end());
    } catch (const LoadError&) {
        return std::nullopt;  // no such bitmap
    }
}

std::optional<std::string> LivePanel::placedBitmap(std::size_t library, std::uint32_t id, BitmapPart part,
                                                  const GaugeBox& placed) {
    // `placed` mixes two things: its width and height are the gauge's size on the panel, its x and
    // y a layer's place within the gauge. Both must match something the panel shows now, so the
    // size of the picture is always that of a gauge.
    const auto there = std::ranges::find_if(panel_->gauges(), [&](const PlacedGauge& g) {
        return g.file == libraries_[library] && g.art != nullptr && g.width == placed.width &&
               g.height == placed.height &&
               std::ranges::any_of(g.scene.layers, [&](const Layer& l) { return l.x == placed.x && l.y == placed.y; });
    });
    if (there == panel_->gauges().end() || (part != BitmapPart::Opaque && part != BitmapPart::Clear))
        return std::nullopt;
    try {
        const GaugeArt& art = *there->art;
        const bool opaque = part == BitmapPart::Opaque;
        // The scale is the gauge's size over its face's: a face 200 wide shown 100 wide gives 0.5.
        // An opaque picture has its edges extended, while a clear one fades out at them.
        const Patch patch = resample(art.bitmap(id), opaque ? Transparency::Opaque : Transparency::BlackIsClear,
                                     opaque ? Edges::Extend : Edges::Fade, placed.x, placed.y,
                                     double(placed.width) / art.faceWidth(), double(placed.height) / art.faceHeight());
        // As the host draws it: its cover is its alpha.
        Image picture(placed.width, placed.height, Pixel{0, 0, 0, 0});
        // The patch can start before the picture or reach past it, and only the overlap is copied.
        // With patch.x at -2 and 10 columns in a wide gauge, x runs from 0 to 7 and reads columns
        // 2 to 9.
        for (int y = std::max(0, patch.y); y < std::min(placed.height, patch.y + patch.image.height); ++y)
            for (int x = std::max(0, patch.x); x < std::min(placed.width, patch.x + patch.image.width); ++x)
                picture.at(x, y) = patch.image.at(x - patch.x, y - patch.y);
        const std::vector<char> png = encodePng(picture, PngSpeed::Small);
        return std::string(png.begin(), png.end());
    } catch (const LoadError&) {
        return std::nullopt;  // no such bitmap
    }
}

std::optional<std::string> LivePanel::sheet(std::size_t index) {
    std::lock_guard lock(mutex_);
    // The same order as "sheets" in the summary, so `index` is a place in that list.
    const std::vector<Panel::SheetPlace> sheets = panel_->sheets();
    if (index >= sheets.size()) return std::nullopt;
    const std::vector<char> png = encodePng(sheets[index].sheet->background, PngSpeed::Small);
    return std::string(png.begin(), png.end());
}

json LivePanel::click(int x, int y) {
    std::lock_guard lock(mutex_);
    // The right and bottom edges are outside: on a panel 640 wide the last x is 639.
    if (x < 0 || y < 0 || x >= panel_->width() || y >= panel_->height())
        throw BadRequest("(" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the panel");
    const ClickResult result = panel_->click(x, y);
    panel_->tick();  // the picture answers at once, as after the simulator's next refresh
    std::vector<LogEntry> log{clickEntry(result)};
    json out = clickJson(result);
    json sounds = json::array();
    // Only sounds that were found are listed for the page to play; the others appear in the log.
    for (const HostCall& call : result.calls)
        if (call.function == "PlaySoundA" && call.result != 0) sounds.push_back(call.text);
    out["sounds"] = sounds;
    // The other pages learn of the click from this, while `out` goes only to the one that asked.
    publish(std::move(log));
    return out;
}

json LivePanel::set(const std::vector<std::pair<std::string, std::string>>& values) {
    std::lock_guard lock(mutex_);
    std::vector<Assignment> assignments;
    try {
        // All values are parsed and checked before the first is applied, so one wrong value leaves
        // every variable as it was.
        for (const auto& [variable, value] : values) assignments.push_back(parseAssignment(variable, value));
        checkAssignmentsAreRead(assignments, *panel_);
        applyAssignments(assignments, panel_->variables());
    } catch (const ScenarioError& error) {
        throw BadRequest(error.what());
    }
    json answer = json::array();
    std::vector<LogEntry> log;
    for (const Assignment& a : assignments) {
        // Read back from the panel, so the answer shows what the variable now holds; one set twice
        // shows its final value both times.
        answer.push_back(variableValue(a.token, panel_->variables().get(a.token)));
        log.push_back({"set " + variableName(a.token) + " to " + answer.back()["shown"].get<std::string>()});
        if (a.warning.empty()) continue;
        answer.back()["warning"] = a.warning;
        log.back().lines.push_back("warning: " + a.warning);
    }
    // While the clock runs, its next tick shows the change; paused, the gauges refresh now.
    if (!playing_) panel_->tick();
    publish(std::move(log));
    return answer;
}

json LivePanel::control(const std::string& action) {
    // A reset makes the panel afresh from its files, read before the lock is taken.
    std::unique_ptr<Panel> fresh = action == "reset" ? makePanel_() : nullptr;
    std::lock_guard lock(mutex_);
    if (action == "play") {
        playing_ = true;
    } else if (action == "pause") {
        playing_ = false;
    } else if (action == "step") {
        // Pauses first, so the clock adds no ticks of its own after the single one.
        playing_ = false;
        panel_->advance(1);
        ++ticks_;
    } else if (action == "reset") {
        // Made afresh from its configuration as it now reads: the pages build themselves afresh too.
        rebuild(std::move(fresh));
        // Before publishAfresh, because the new configuration may place libraries that have no
        // number yet.
        learnLibraries();
        clockWake_.notify_all();
        publishAfresh({{"reset: every gauge loaded afresh, every variable 0"}});
        // Returns here: the pages have just been told everything, and kSaid below has no entry for
        // a reset.
        return status();
    } else {
        throw BadRequest("'" + action + "' is not an action (play, pause, step or reset)");
    }
    // The clock sleeps until playing_ changes, so it must be woken to notice.
    clockWake_.notify_all();
    static const std::map<std::string, std::string> kSaid = {
        {"play", "playing"}, {"pause", "paused"}, {"step", "one tick"}};
    // at() throws for a word missing from kSaid, so an action that gets this far needs an entry
    // there.
    publish({{kSaid.at(action)}});
    return status();
}

json LivePanel::loadState(const std::string& name) {
    std::unique_ptr<Panel> fresh = makePanel_();  // its files read before the lock is taken
    std::lock_guard lock(mutex_);
    // Looked up under the lock, since the follower can replace states_. An unknown name throws
    // before the running panel is touched.
    const auto state = std::ranges::find(states_, name, &NamedState::name);
    if (state == states_.end()) throw BadRequest("no named state '" + name + "'");
    rebuild(std::move(fresh));
    LogEntry entry{"state " + name + " loaded"};
    // Plays the state's steps on the new panel; the notes they make become lines of the log entry.
    runScenario(state->scenario, *panel_, {.note = [&](const std::string& line) { entry.lines.push_back(line); }});
    panel_->tick();  // what the state's last step did shows at once, as after the simulator's next refresh
    // A plain publish is enough for the scenes and variables, as rebuild cleared the records of
    // what was sent.
    publish({entry});
    return status();
}

}  // namespace host
