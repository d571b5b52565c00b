// The panel running live for the browser: a clock thread ticks it 18 times a
// second (unless paused), the page clicks it and moves its variables, and every
// watcher gets what changed: the pictures of the gauges whose elements now show
// something else (only those are drawn and encoded again), the variables that
// moved, the log of key events, sounds and changes, and faults. A steady panel
// sends nothing.
//
// One mutex guards the panel: gauge code runs on one thread at a time, as the
// simulator runs it on its panel thread.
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

class LivePanel {
public:
    using PanelMaker = std::function<std::unique_ptr<Panel>()>;

    LivePanel(PanelMaker makePanel, std::vector<NamedState> states);
    ~LivePanel();
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    void startClock();
    void stop();  // the clock stops and every watcher is told

    // What the page needs to build itself: size, gauges with their areas,
    // variables with units and ranges, named states.
    nlohmann::ordered_json describe();
    // Every request answers with what it did; what changed goes to the watchers.
    nlohmann::ordered_json click(int x, int y);
    nlohmann::ordered_json set(const std::string& variable, const std::string& value);
    nlohmann::ordered_json control(const std::string& action);  // play, pause, step, reset
    nlohmann::ordered_json loadState(const std::string& name);

    // A new watcher, whose first messages show everything as it is now.
    std::shared_ptr<Watcher> watch();

private:
    struct Shown {
        std::vector<double> states;  // what each element shows
        std::string problem;
    };

    void runClock();
    nlohmann::ordered_json status() const;
    // Under the mutex: what changed since the last call (everything when asked)
    // as messages, sent to every watcher, or to `only`.
    void publish(std::vector<std::string> log, const std::shared_ptr<Watcher>& only = nullptr);
    std::vector<std::string> messages(std::vector<std::string> log, bool everything);
    void rebuild();

    PanelMaker makePanel_;
    std::vector<NamedState> states_;
    std::map<std::string, std::vector<AreaEvents>> areas_;  // by gauge file

    std::mutex mutex_;
    std::unique_ptr<Panel> panel_;
    std::vector<Shown> shown_;                 // as last sent, by gauge
    std::map<std::uint32_t, double> sentValues_;  // as last sent, by token
    std::vector<std::weak_ptr<Watcher>> watchers_;
    bool playing_ = true;
    bool stopping_ = false;
    std::uint64_t ticks_ = 0;
    std::condition_variable clockWake_;
    std::thread clock_;
};

}  // namespace host
