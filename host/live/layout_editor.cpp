/*
 * Keeps a history of gauge layouts for one panel configuration and applies each of them to the
 * running panel. An edit copies the current step, changes the copy and gives it to show, which
 * writes it into the text as first read, parses the result and lays the panel out; edit adds the
 * step to the history once that has worked. Undo and redo show a neighbouring step and then move
 * current_. Public calls that touch this state take mutex_, while show, edit, told and stateNow
 * expect it held. A library number means a place in the last listing libraries() made, so that
 * call comes before add and face.
 */
#include "host/live/layout_editor.h"

#include <algorithm>
#include <cmath>

#include "host/drawing/gauge_art.h"
#include "host/drawing/output_file.h"
#include "host/drawing/png.h"
#include "host/panel/text_file.h"
#include "host/reader/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr std::size_t kMostSteps = 1000;      // undo goes back this far
constexpr std::size_t kMostLibraries = 1000;  // offered to add
constexpr int kFaceShown = 96;                // a face in the list of libraries, its longer side

// Windows come before vcockpits, and this order is what numbers the gauges and sections elsewhere.
// The pointers lead into `config` itself, so they hold only while it lives and its section lists
// keep their size.
std::vector<PanelWindow*> sectionsOf(PanelConfig& config) {
    std::vector<PanelWindow*> sections;
    for (auto* kind : {&config.windows, &config.vcockpits})
        for (PanelWindow& section : *kind) sections.push_back(&section);
    return sections;
}

std::size_t gaugeCount(PanelConfig& config) {
    std::size_t count = 0;
    for (const PanelWindow* section : sectionsOf(config)) count += section->gauges.size();
    return count;
}

// The panel's gauge `gauge` in the configuration: its section and its place there.
std::pair<PanelWindow*, std::size_t> gaugeAt(PanelConfig& config, std::size_t gauge) {
    // With sections of 3 and 2 gauges, gauge 4 is past the first, becomes 4 - 3 = 1, and is found
    // at place 1 of the second.
    for (PanelWindow* section : sectionsOf(config)) {
        if (gauge < section->gauges.size()) return {section, gauge};
        gauge -= section->gauges.size();
    }
    throw BadRequest("there is no gauge " + std::to_string(gauge) + " on the panel");
}

void checkPlace(int x, int y) {
    if (std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
        throw BadRequest("a gauge is placed within " + std::to_string(kMaxCoordinate) + " pixels of the corner");
}

void checkBox(const GaugeBox& box) {
    checkPlace(box.x, box.y);
    if (box.width < 1 || box.height < 1 || box.width > kMaxSide || box.height > kMaxSide)
        throw BadRequest("a gauge is 1 to " + std::to_string(kMaxSide) + " pixels a side");
}

// Line `number` of the text (from 1), without its ending.
std::string_view lineOf(std::string_view text, int number) {
    std::size_t start = 0;
    for (int n = 1; n < number && start != std::string_view::npos; ++n) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start == std::string_view::npos) return {};
    // On a last line without an ending, find gives npos; the huge length that follows is cut by
    // substr to what is left.
    std::string_view line = text.substr(start, text.find('\n', start) - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// A line of the file as the page shows it: tabs as they are, what is not printable ASCII escaped.
std::string shownLine(std::string_view line) {
    constexpr std::size_t kLongest = 240;
    std::string shown;
    // The cut counts bytes of the file, before escaping, so the shown line can be longer than
    // kLongest.
    for (const char c : line.substr(0, kLongest)) shown += c == '\t' ? std::string(1, c) : printable({&c, 1});
    return shown;
}

// A width or height the placement leaves open is left out here too, so the text has two to four
// numbers.
std::string shownBox(const GaugePlacement& g) {
    std::string shown = std::to_string(g.x) + ", " + std::to_string(g.y);
    if (g.width) shown += ", " + std::to_string(*g.width);
    if (g.height) shown += ", " + std::to_string(*g.height);
    return shown;
}

}  // namespace

LayoutEditor::LayoutEditor(fs::path file, std::vector<fs::path> gaugesFolders)
    : file_(std::move(file)), gaugesFolders_(std::move(gaugesFolders)) {
    text_ = readTextFile<ConfigError>(file_, "panel configuration");
    read_ = parsePanelConfig(text_, file_.string());
    onDisk_ = edited_ = text_;
    config_ = read_;
    // Step 0 is the layout as read, and undo stops there. Its gauges get ids from nextId_, which
    // only counts up, also across reload, so a new gauge never takes an id used before.
    steps_ = {{read_, {}}};
    for (std::size_t i = gaugeCount(read_); i > 0; --i) steps_.front().ids.push_back(nextId_++);
}

PanelConfig LayoutEditor::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Changes the panel, edited_ and config_, but not steps_ or current_, which the caller moves
// afterwards. `kept` tells, for each gauge of `next`, where it stood in the current step: from ids
// {0, 1, 2} to {0, 3, 2} it is {0, none, 2}. A removed gauge that undo brings back has its old id,
// yet counts as new, because the current step lacks it.
Relaid LayoutEditor::show(Panel& panel, const Step& next, std::string said) {
    std::string text;
    PanelConfig config;
    try {
        text = placeGauges(text_, read_, next.placed);
        // Parsed again from the new text, so the line numbers in config_ fit edited_; stateNow
        // looks the lines up by them.
        config = parsePanelConfig(text, file_.string());
        std::vector<std::optional<std::size_t>> kept;
        const std::vector<int>& before = steps_[current_].ids;
        for (const int id : next.ids) {
            const auto found = std::ranges::find(before, id);
            kept.push_back(found != before.end() ? std::optional(std::size_t(found - before.begin())) : std::nullopt);
        }
        // Before the members are assigned: if the panel refuses the layout, edited_ and config_
        // still describe the old one.
        panel.relayout(config, kept);
        edited_ = std::move(text);
        config_ = std::move(config);
        return {std::move(kept), std::move(said)};
    } catch (const ConfigError& error) {
        throw BadRequest(error.problem.empty() ? error.what() : error.problem);
    }
}

// show comes first, so a refused layout throws before the history is touched.
Relaid LayoutEditor::edit(Panel& panel, Step next, std::string said) {
    Relaid relaid = show(panel, next, std::move(said));
    // A new edit drops the steps that could still be redone: with 5 steps and current_ at 2, three
    // stay and the new one becomes number 3.
    steps_.resize(current_ + 1);
    steps_.push_back(std::move(next));
    // Dropping the oldest step shifts the others down by one, which is why current_ is counted
    // from the size afterwards.
    if (steps_.size() > kMostSteps) steps_.erase(steps_.begin());
    current_ = steps_.size() - 1;
    return told(std::move(relaid));
}

// Call it once current_ has its new value: canUndo and canRedo are worked out from it here.
Relaid LayoutEditor::told(Relaid relaid) const {
    relaid.editing = stateNow();
    return relaid;
}

Relaid LayoutEditor::move(Panel& panel, std::size_t gauge, const GaugeBox& box) {
    std::lock_guard lock(mutex_);
    checkBox(box);
    Step next = steps_[current_];
    const auto [section, index] = gaugeAt(next.placed, gauge);
    GaugePlacement& placement = section->gauges[index];
    // The step and the running panel number their gauges alike, so one number serves both.
    const PlacedGauge& placed = panel.gauges().at(gauge);
    const std::optional<FaceSize> face =
        placed.art != nullptr ? std::optional(FaceSize{placed.faceWidth(), placed.faceHeight()}) : std::nullopt;
    // A copy, since `placement` refers into `next` and is overwritten on the following line.
    const GaugePlacement was = placement;
    placement = placedAt(placement, box, face);
    const std::string said = "layout: " + printable(placement.library) + " at " + shownBox(placement);
    // Put where it is: no step to undo.
    if (placement.x == was.x && placement.y == was.y && placement.width == was.width && placement.height == was.height)
        return told(show(panel, next, said));
    return edit(panel, std::move(next), said);
}

Relaid LayoutEditor::add(Panel& panel, std::size_t section, std::size_t library, int x, int y) {
    std::lock_guard lock(mutex_);
    checkPlace(x, y);
    // The number counts in the last listing; before libraries() was called the list is empty and
    // any number is refused.
    if (library >= libraries_.size()) throw BadRequest("there is no library " + std::to_string(library) + " listed");
    Step next = steps_[current_];
    const std::vector<PanelWindow*> sections = sectionsOf(next.placed);
    if (section >= sections.size()) throw BadRequest("there is no section " + std::to_string(section));
    if (gaugeCount(next.placed) >= kMaxPlacedGauges)
        throw BadRequest("a panel places at most " + std::to_string(kMaxPlacedGauges) + " gauges");
    const Library& chosen = libraries_[library];
    // The new gauge follows its section's others, in the panel's order too.
    std::size_t at = 0;
    // The new id goes behind the section's last gauge. With sections of 2, 3 and 1 gauges, adding
    // to section 1 gives 2 + 3 = 5.
    for (std::size_t i = 0; i <= section; ++i) at += sections[i]->gauges.size();
    next.ids.insert(next.ids.begin() + std::ptrdiff_t(at), nextId_++);
    PanelWindow& into = *sections[section];
    into.gauges.push_back({.library = chosen.file.stem().string(),
                           .gauge = chosen.gauge,
                           .x = x,
                           .y = y,
                           .width = chosen.face.width,
                           .height = chosen.face.height});
    // Put together before `next` is moved away, because `into` refers into it.
    const std::string said = "layout: " + printable(into.gauges.back().library) + " added to [" +
                             printable(into.section) + "] at " + shownBox(into.gauges.back());
    return edit(panel, std::move(next), said);
}

Relaid LayoutEditor::remove(Panel& panel, std::size_t gauge) {
    std::lock_guard lock(mutex_);
    Step next = steps_[current_];
    const auto [section, index] = gaugeAt(next.placed, gauge);
    // Named before the erase, which takes the placement away.
    const std::string said = "layout: " + printable(section->gauges[index].library) + " removed from [" +
                             printable(section->section) + "]";
    section->gauges.erase(section->gauges.begin() + std::ptrdiff_t(index));
    // ids run over the whole panel, so the panel's number is used here and the place in the
    // section above.
    next.ids.erase(next.ids.begin() + std::ptrdiff_t(gauge));
    return edit(panel, std::move(next), said);
}

Relaid LayoutEditor::undo(Panel& panel) {
    std::lock_guard lock(mutex_);
    if (current_ == 0) throw BadRequest("nothing to undo");
    // current_ still names the step being left, which show compares ids with; it moves only when
    // show has not thrown.
    Relaid relaid = show(panel, steps_[current_ - 1], "layout: undone");
    --current_;
    return told(std::move(relaid));
}

Relaid LayoutEditor::redo(Panel& panel) {
    std::lock_guard lock(mutex_);
    if (current_ + 1 == steps_.size()) throw BadRequest("nothing to redo");
    Relaid relaid = show(panel, steps_[current_ + 1], "layout: redone");
    ++current_;
    return told(std::move(relaid));
}

// Takes no lock: it reads only file_, which is set once in the constructor.
std::string LayoutEditor::readAfresh() const {
    try {
        return readTextFile<ConfigError>(file_, "panel configuration");
    } catch (const ConfigError& error) {
        throw BadRequest(error.what());
    }
}

Relaid LayoutEditor::reload(Panel& panel, std::string text) {
    std::lock_guard lock(mutex_);
    try {
        PanelConfig read = parsePanelConfig(text, file_.string());
        // An empty list keeps no gauge, so all are loaded anew. Until this has succeeded no member
        // has changed, and a file that does not parse leaves the edits as they were.
        panel.relayout(read, {});
        Step first{read, {}};
        for (std::size_t i = gaugeCount(read); i > 0; --i) first.ids.push_back(nextId_++);
        steps_ = {std::move(first)};
        current_ = 0;
        // The text passed in counts as what the disk holds, so save compares the file with it from
        // now on.
        onDisk_ = edited_ = text_ = std::move(text);
        config_ = read_ = std::move(read);
        return told({{}, "layout: " + printable(file_.string()) + " read afresh"});
    } catch (const ConfigError& error) {
        throw BadRequest(error.what());
    }
}

std::string LayoutEditor::save() {
    std::lock_guard lock(mutex_);
    std::string now;
    try {
        // A file that can no longer be read is reported as changed, the same as one with other
        // contents.
        now = readTextFile<std::runtime_error>(file_, "panel configuration");
    } catch (const std::runtime_error& error) {
        throw FileChanged(error.what());
    }
    if (now != onDisk_) throw FileChanged(file_.string() + " changed on disk since it was read");
    std::string said = file_.string();
    if (!backedUp_) {
        const fs::path backup = file_.string() + ".bak";
        // Written before the file is replaced. backedUp_ is set only after that succeeds, and
        // later saves leave the backup as it is.
        writeFile(backup, onDisk_);
        backedUp_ = true;
        said += " (as it was: " + backup.string() + ")";
    }
    replaceKeptFile(file_, edited_, onDisk_);
    // Only after the write, so a failed save still shows as unsaved.
    onDisk_ = edited_;
    return said;
}

json LayoutEditor::state() const {
    std::lock_guard lock(mutex_);
    return stateNow();
}

// Kept apart from state() because told needs it with mutex_ already held, and a std::mutex cannot
// be locked twice by one thread.
json LayoutEditor::stateNow() const {
    json lines = json::array();
    for (const auto* kind : {&config_.windows, &config_.vcockpits})
        for (const PanelWindow& section : *kind)
            for (const GaugePlacement& g : section.gauges) lines.push_back(shownLine(lineOf(edited_, g.line)));
    return {{"file", printable(file_.filename().string())},
            {"lines", lines},
            {"canUndo", current_ > 0},
            {"canRedo", current_ + 1 < steps_.size()},
            {"unsaved", edited_ != onDisk_}};
}

json LayoutEditor::libraries() {
    std::lock_guard lock(mutex_);
    libraries_.clear();
    json listed = json::array();
    for (const fs::path& file : LibrarySearch(file_, gaugesFolders_).libraries()) {
        // Counts the libraries accepted, not the files looked at.
        if (libraries_.size() == kMostLibraries) break;
        try {
            const LibraryHeader header = readLibraryHeader(file);
            if (!writableName(file.stem().string()) || !writableName(header.gauge)) continue;
            // Both lists grow together, so a place in the JSON is the number add and face take.
            libraries_.push_back({file, header.gauge, header.face});
            listed.push_back({{"name", file.stem().string()},
                              {"gauge", header.gauge},
                              {"face", {header.face.width, header.face.height}}});
        } catch (const LoadError&) {
            // not a gauge the panel can place: not offered
        }
    }
    return listed;
}

std::optional<std::string> LayoutEditor::face(std::size_t library) {
    std::lock_guard lock(mutex_);
    if (library >= libraries_.size()) return std::nullopt;
    const fs::path& file = libraries_[library].file;
    // Cached by file rather than by number, so a new listing that numbers the libraries otherwise
    // still finds the right picture.
    if (const auto found = faces_.find(file); found != faces_.end()) return found->second;
    try {
        const GaugeArt art(file);
        // Shrinks only: a 400 by 200 face gets 96 / 400 = 0.24 and becomes 96 by 48, while one of
        // 50 by 30 stays as it is.
        const double scale = std::min(1.0, double(kFaceShown) / std::max(art.faceWidth(), art.faceHeight()));
        // At least one pixel: a 1000 by 3 face would otherwise round to a height of 0.
        const int width = std::max(1, int(std::lround(art.faceWidth() * scale)));
        const int height = std::max(1, int(std::lround(art.faceHeight() * scale)));
        const std::vector<char> png = encodePng(art.base(art.faceBitmap(), {}, width, height), PngSpeed::Small);
        return faces_[file] = std::string(png.begin(), png.end());
    } catch (const LoadError&) {
        return std::nullopt;  // changed since it was listed
    }
}

}  // namespace host
