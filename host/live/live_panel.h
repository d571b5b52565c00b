// The panel running live for the browser: a clock thread ticks it 18 times a
// second (unless paused), the page clicks it and moves its variables, and every
// watcher gets what changed as numbers: a needle's angle, an icon's bitmap, a
// strip's shift, a gauge stopped, the variables that moved, the log. The page
// gets each library's bitmaps once (transparency applied) and composes the
// panel itself; the server draws no pixels while the panel runs. A steady
// panel sends nothing but a status line a second.
//
// One mutex guards the panel: requests and the clock take turns, as the
// simulator runs gauges on its one panel thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel/area_overlay.h"
#include "host/panel/panel.h"
#include "host/panel/preview.h"

namespace host {

// One page's stream of messages (JSON text), oldest first.
class Watcher {
public:
    // The next message, or nothing when none came within `wait` or the panel stopped.
    std::optional<std::string> next(std::chrono::milliseconds wait);
    bool closed() const;

private:
    friend class LivePanel;
    void push(const std::string& message);
    void close();

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> messages_;
    bool closed_ = false;
};

// A request the panel cannot take: the page gets a 400 with this text.
struct BadRequest : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One entry of the page's log: what happened and what followed from it.
struct LogEntry {
    std::string title;
    std::vector<std::string> lines = {};
    std::string kind = {};  // "stopped" or "error" for the page to mark
};

// What an edit of the layout did to the panel (Panel::relayout): for each gauge
// now placed, the gauge it was, or nothing where one was loaded afresh; one line
// for the log; and what the pages show of the layout edited.
struct Relaid {
    std::vector<std::optional<std::size_t>> kept;
    std::string said;
    nlohmann::ordered_json editing = {};
};

// Which picture of a bitmap the page asks for: as it is (the face), with pure
// black transparent (every other element), or a window's opening or its index
// line (a strip shows through the opening, under the line).
enum class BitmapPart { Opaque, Clear, Opening, Overlay };

class LivePanel {
public:
    using PanelMaker = std::function<std::unique_ptr<Panel>()>;

    LivePanel(PanelMaker makePanel, std::vector<NamedState> states);
    ~LivePanel();
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    void startClock();
    void stop();  // the clock stops and every watcher is told

    // What the page needs to build itself: size, libraries and their bitmaps,
    // gauges with their places and areas, variables with units and ranges, named states.
    nlohmann::ordered_json summary();
    // A bitmap of one of the panel's libraries as PNG; nothing when there is no such one. With `at`, the
    // face or an overlay (Opaque or Clear) as a gauge placed at another size than its face draws it: lying
    // at face point (x, y), resampled onto a picture of the placed size; only at a size and point where a
    // gauge of the library is placed and shows a layer.
    std::optional<std::string> bitmap(std::size_t library, std::uint32_t id, BitmapPart part,
                                      std::optional<GaugeBox> at = std::nullopt);
    // A window's or virtual cockpit's sheet before its gauges (its colour and background) as PNG.
    std::optional<std::string> sheet(std::size_t index);
    // Every request answers with what it did; what changed goes to the watchers.
    nlohmann::ordered_json click(int x, int y);
    nlohmann::ordered_json set(const std::vector<std::pair<std::string, std::string>>& values);
    nlohmann::ordered_json control(const std::string& action);  // play, pause, step, reset
    nlohmann::ordered_json loadState(const std::string& name);

    // A new watcher, whose first messages show everything as it is now.
    std::shared_ptr<Watcher> watch();

    // What to follow on disk while serving: the panel takes a file that changes within a second.
    struct Following {
        // A source a library is made from (a gauge description): when any of its files changes, `make` runs and
        // answers why it could not, or nothing (the library it made then changes, and is reloaded).
        struct Source {
            std::string name;
            std::function<std::vector<std::filesystem::path>()> files;  // as they are now
            std::function<std::optional<std::string>()> make;
        };
        bool libraries = true;                              // every library the panel places
        std::optional<std::filesystem::path> configuration = {};  // the panel is made afresh, its variables kept
        std::optional<std::filesystem::path> states = {};   // the named states' folder
        std::vector<Source> sources = {};
    };
    void follow(Following following);

    // The panel laid out anew by `edit`, under the panel's lock; the variables stay. Every page is told the
    // panel anew ({"type": "panel"}, numbered: the number returned), then what its new gauges show.
    int relayout(const std::function<Relaid(Panel&)>& edit);

private:
    void runClock();
    nlohmann::ordered_json status() const;
    // Under the mutex: what changed since the last call, sent to every watcher.
    void publish(std::vector<LogEntry> log, bool statusDue = true);
    std::vector<std::string> changes(std::vector<LogEntry> log, bool everything, bool statusDue);
    void rebuild(std::unique_ptr<Panel> fresh);
    // Under the mutex: the libraries, their areas and what the needles show, found for the panel as it is now.
    void learnLibraries();
    // Under the mutex: every page builds itself afresh from a new description, then gets everything as it is.
    void publishAfresh(std::vector<LogEntry> log);
    void runFollowing(Following following);
    void reloadLibrary(const std::filesystem::path& file);
    void reloadConfiguration();
    std::optional<std::string> placedBitmap(std::size_t library, std::uint32_t id, BitmapPart part,
                                            const GaugeBox& placed);
    nlohmann::ordered_json summaryLocked();
    void tellWatchers(const std::vector<std::string>& messages);

    PanelMaker makePanel_;
    std::vector<NamedState> states_;
    std::vector<std::filesystem::path> libraries_;         // the panel's distinct gauge files
    std::map<std::filesystem::path, int> versions_;        // how often each was loaded afresh: the page's bitmaps too
    std::map<std::string, std::vector<AreaEvents>> areas_;  // by gauge file
    std::map<std::uint32_t, std::pair<double, double>> needleRanges_;  // what the needles reading a token show, raw

    std::mutex mutex_;
    std::unique_ptr<Panel> panel_;
    std::vector<Scene> sentScenes_;               // as last sent, by gauge
    std::vector<std::string> sentProblems_;       // as last sent, by gauge
    std::size_t sentNotes_ = 0;                   // the panel's runner notes sent so far
    std::map<std::uint32_t, double> sentValues_;  // as last sent, by token
    std::map<std::tuple<std::size_t, std::uint32_t, BitmapPart>, std::string> pngs_;
    std::vector<std::shared_ptr<Watcher>> watchers_;
    bool playing_ = true;
    bool stopping_ = false;
    std::uint64_t ticks_ = 0;
    int layouts_ = 0;  // how often the panel was laid out anew
    std::condition_variable clockWake_;
    std::thread clock_;
    std::thread follower_;
};

}  // namespace host
