/*
 * Places gauges, has runner processes run them, and turns what they report into one picture. Both
 * constructors fill gauges_ through place(), which loads a gauge in a runner; the reports of a
 * start, a tick or a click's restarts then pass through apply(), which stores scenes, tokens and
 * problems and lets the simulation answer key events. draw() compares the stored scenes with those
 * last drawn and repaints what differs. gauges_ keeps the order of the placements, which is also
 * the drawing order, so later gauges lie on top. A problem stops its gauge but leaves its place in
 * the list.
 */
#include "host/panel/panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/drawing/label.h"
#include "host/panel/backgrounds.h"
#include "host/panel/library_search.h"
#include "host/reader/text.h"

namespace host {
namespace {

constexpr Pixel kStoppedFrame{220, 40, 30, 255};

// Every gauge a configuration places, windows first, each section in its order.
std::vector<const GaugePlacement*> placementsOf(const PanelConfig& config) {
    // An index into this list is also the index into `kept` and, once placed, into gauges_. The
    // pointers lead into `config`, which must outlive them.
    std::vector<const GaugePlacement*> placements;
    for (const auto* kind : {&config.windows, &config.vcockpits})
        for (const PanelWindow& section : *kind)
            for (const GaugePlacement& g : section.gauges) placements.push_back(&g);
    return placements;
}

}  // namespace

Panel::Panel(const std::filesystem::path& gauge, Options options)
    : options_(std::move(options)),
      runners_(options_.runners ? options_.runners : std::make_shared<RunnerPool>()),
      simulation_(variables_) {
    // Without a placement the gauge takes its face's size and lies on no sheet, so sheets_ and
    // layout_ stay empty.
    place(PlacedGauge{gauge.stem().string(), gauge}, nullptr);
    // A lone gauge has no others to go on with, so its problem becomes an exception: LoadError
    // here, GaugeFault once it has been started.
    if (!gauges_.front().problem.empty()) throw LoadError(gauges_.front().problem);
    width_ = gauges_.front().width;
    height_ = gauges_.front().height;
    startAll();
    if (!gauges_.front().problem.empty()) throw GaugeFault(gauges_.front().problem);
}

Panel::Panel(const PanelConfig& config, const std::vector<std::filesystem::path>& gaugesFolders, Options options)
    : options_(std::move(options)),
      gaugesFolders_(gaugesFolders),
      runners_(options_.runners ? options_.runners : std::make_shared<RunnerPool>()),
      simulation_(variables_) {
    // With nothing kept and gauges_ still empty, every placement is loaded afresh and nothing is
    // unloaded.
    relayout(config, {});
}

// Takes two steps: first everything that may throw for a bad configuration is worked out in
// locals, then the members are replaced. With kept = {1, nullopt}, old gauge 1 moves to the front,
// the second placement is loaded, and old gauge 0 is unloaded.
void Panel::relayout(const PanelConfig& config, std::span<const std::optional<std::size_t>> kept) {
    const LibrarySearch search(config.file, gaugesFolders_);
    const std::vector<const GaugePlacement*> placements = placementsOf(config);
    // `kept` may be shorter than the placements; those past its end count as new.
    const auto keptAt = [&](std::size_t i) { return i < kept.size() ? kept[i] : std::nullopt; };
    std::vector<bool> taken(gauges_.size(), false);
    for (std::size_t i = 0; i < placements.size(); ++i)
        if (const auto from = keptAt(i)) {
            // A kept gauge is moved out of the old list, so it can be claimed once at most.
            if (*from >= gauges_.size() || taken[*from]) throw std::logic_error("a gauge kept twice or never placed");
            taken[*from] = true;
        }

    // What can fail is done before the panel changes: the faces, the backgrounds and the sheets.
    std::vector<std::shared_ptr<GaugeArt>> held;  // the new gauges' art, kept on the shelf until they are placed
    std::map<int, FaceSize> faces;                // by the line that places the gauge
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto from = keptAt(i);
        const GaugePlacement& g = *placements[i];
        // A new gauge's face is looked up; a kept one gives the size of the art it already holds.
        // No art means no face size, and the sheet is then laid out without one.
        const std::optional<FaceSize> face =
            !from ? faceFound(g, search, held)
            : gauges_[*from].art != nullptr
                ? std::optional(FaceSize{gauges_[*from].art->faceWidth(), gauges_[*from].art->faceHeight()})
                : std::nullopt;
        if (face) faces[g.line] = *face;
    }
    Backgrounds backgrounds = readBackgrounds(config);
    std::vector<Sheet> sheets = panelSheets(config, [&](const GaugePlacement& g) -> std::optional<FaceSize> {
        const auto found = faces.find(g.line);
        return found != faces.end() ? std::optional(found->second) : std::nullopt;
    }, backgrounds.bySection);
    const SheetLayout layout = [&] {
        try {
            return layOutSheets(sheets);
        } catch (const ConfigError& error) {
            // The layout's own message does not say which configuration it is about, so the file
            // name is put in front.
            throw ConfigError(config.file + ": " + error.what());
        }
    }();

    // The old gauges move aside whole, so kept ones can be taken from any index while gauges_
    // fills in its new order.
    std::vector<PlacedGauge> before = std::exchange(gauges_, {});
    std::vector<GaugeId> fresh;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (const auto from = keptAt(i)) {
            gauges_.push_back(std::move(before[*from]));
            continue;
        }
        placeFound(*placements[i], search, config.file);
        // Kept gauges are already started, so the new ones alone are gathered for start().
        if (gauges_.back().running()) fresh.push_back(gauges_.back().id);
    }
    // `taken` is what tells the leftovers apart: a gauge moved into the new list may still show
    // its id here, and unloading by id alone would stop it.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!taken[i] && before[i].id != 0) runners_->unload(before[i].id);
    configProblems_ = std::move(backgrounds.problems);
    sheets_ = std::move(sheets);
    layout_ = layout;
    placeOnSheets();
    apply(runners_->start(fresh, variables_));
    // apply() rebuilds the readers only when a report brings tokens. Gauges that went away send no
    // report, so the list is rebuilt here too.
    noteReaders();
}

// Reads a new gauge's face ahead of placing it, since the sheets need sizes before any gauge is
// replaced. A library that is not found or not readable gives nullopt without a message;
// placeFound() meets the same trouble again and reports it.
std::optional<FaceSize> Panel::faceFound(const GaugePlacement& g, const LibrarySearch& search,
                                         std::vector<std::shared_ptr<GaugeArt>>& held) {
    const std::optional<std::filesystem::path> file = search.find(g.library);
    if (!file) return std::nullopt;
    try {
        held.push_back(shelf_.art(*file));
        return FaceSize{held.back()->faceWidth(), held.back()->faceHeight()};
    } catch (const std::exception&) {
        return std::nullopt;  // told when the gauge is placed
    }
}

// A placement's library found as the simulator finds it, loaded; or the reason it cannot be, at its line.
void Panel::placeFound(const GaugePlacement& g, const LibrarySearch& search, const std::string& config) {
    const std::string at = config + ":" + std::to_string(g.line) + ": ";
    const std::optional<std::filesystem::path> file = search.find(g.library);
    // When no file was found the library's name stands in for the path, so the entry still has
    // one.
    PlacedGauge placed{g.library, file.value_or(std::filesystem::path(g.library))};
    // A problem set before place() makes it skip loading and just reserve the empty place.
    if (!file) placed.problem = search.notFound(g.library);
    place(std::move(placed), &g);
    // What kept it from loading, at its line.
    if (std::string& problem = gauges_.back().problem; !problem.empty()) problem = at + problem;
}

// Each gauge where and as large as its sheet places it (a virtual cockpit's in its texture's pixels), in the
// order the sections place them; the panel's picture is drawn afresh.
void Panel::placeOnSheets() {
    width_ = layout_.width;
    height_ = layout_.height;
    // Counts through gauges_ across all sheets, so the sheets must list their gauges in the order
    // of the placements; at() throws if they list more than there are.
    std::size_t next = 0;
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        for (const SheetGauge& sheetGauge : sheets_[i].gauges) {
            PlacedGauge& placed = gauges_.at(next++);
            placed.sheet = int(i);
            placed.placed = sheetGauge.placed;
            // The sheet's origin plus the place on the sheet: origin (0, 24) and place (10, 5)
            // give (10, 29).
            placed.x = layout_.origins[i].first + sheetGauge.x;
            placed.y = layout_.origins[i].second + sheetGauge.y;
            // A gauge of unchanged size keeps its picture, which is built for one size and is made
            // anew only when that size changes.
            if (placed.width == sheetGauge.width && placed.height == sheetGauge.height) continue;
            placed.width = sheetGauge.width;
            placed.height = sheetGauge.height;
            if (placed.picture != nullptr)
                placed.picture = std::make_unique<GaugePicture>(placed.art, placed.width, placed.height);
        }
    // An empty canvas makes the next draw() start from the sheets, and there framedLast_ gets its
    // new length too.
    canvas_ = {};
}

// The pool may be one handed in through the options and outlive the panel, so the panel unloads
// its own gauges.
Panel::~Panel() {
    for (const PlacedGauge& placed : gauges_)
        if (placed.id != 0) runners_->unload(placed.id);
}

// The pointers lead into sheets_ and hold until the next relayout().
std::vector<Panel::SheetPlace> Panel::sheets() const {
    std::vector<SheetPlace> places;
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        places.push_back({&sheets_[i], layout_.origins[i].first, layout_.origins[i].second});
    return places;
}

// A gauge at its face's size, or as the placement sizes it.
void Panel::place(PlacedGauge placed, const GaugePlacement* placement) {
    // Also used without a face, when the art cannot be had; the placement's own numbers then
    // decide, or the default FaceSize for a lone gauge.
    const auto size = [&](std::optional<FaceSize> face) {
        return placement != nullptr ? placedSize(*placement, face) : face.value_or(FaceSize{});
    };
    if (!placed.problem.empty()) {
        const FaceSize placedAt = size(std::nullopt);
        placed.width = placedAt.width;
        placed.height = placedAt.height;
        gauges_.push_back(std::move(placed));
        return;
    }
    try {
        placed.art = shelf_.art(placed.file);
        const FaceSize placedAt = size(FaceSize{placed.art->faceWidth(), placed.art->faceHeight()});
        placed.width = placedAt.width;
        placed.height = placedAt.height;
        placed.picture = std::make_unique<GaugePicture>(placed.art, placed.width, placed.height);
        if (placement != nullptr) placed.gauge = placement->gauge;
        // A load that the runner refuses comes back as a problem, not an exception, so such a
        // gauge keeps its art, picture and size.
        loadInRunner(placed);
    } catch (const std::exception& error) {
        // Whatever was thrown becomes this gauge's problem, and its size is worked out again as if
        // it had no face.
        placed.problem = error.what();
        placed.picture.reset();
        const FaceSize placedAt = size(std::nullopt);
        placed.width = placedAt.width;
        placed.height = placedAt.height;
    }
    // Added whether or not it loaded, so gauges_ keeps one entry for each placement and the
    // indexes stay in step.
    gauges_.push_back(std::move(placed));
}

void Panel::takeRunnerNotes() {
    for (std::string& note : runners_->takeNotes()) runnerNotes_.push_back(std::move(note));
}

void Panel::loadInRunner(PlacedGauge& placed) {
    const Loaded loaded = runners_->load(placed.file, libraryDir(placed));
    takeRunnerNotes();
    // A gauge whose name turns out wrong below keeps its id: running() is false because of the
    // problem, while the id still lets it be unloaded later.
    placed.id = loaded.id;
    placed.problem = loaded.problem;
    // The simulator finds a gauge by its name without regard to case, as it finds its library.
    if (placed.problem.empty() && !placed.gauge.empty() && lowerCase(loaded.headerName) != lowerCase(placed.gauge))
        placed.problem =
            placed.file.filename().string() + " holds gauge " + loaded.headerName + ", not " + placed.gauge;
}

// The pointer holds until gauges_ next changes; null means no gauge here has that id.
PlacedGauge* Panel::byId(GaugeId id) {
    const auto found = std::ranges::find(gauges_, id, &PlacedGauge::id);
    return found != gauges_.end() ? &*found : nullptr;
}

// Goes through the reports twice, so the scenes, tokens and problems of all gauges are stored
// before the simulation answers the first key event.
void Panel::apply(const std::vector<GaugeReport>& reports) {
    takeRunnerNotes();
    bool tokensChanged = false;
    for (const GaugeReport& report : reports) {
        PlacedGauge* placed = byId(report.gauge);
        if (placed == nullptr) continue;
        // A report without a scene leaves the last one standing, which a stopped gauge goes on
        // showing.
        if (report.scene) placed->scene = *report.scene;
        if (report.tokens) {
            placed->tokens = {report.tokens->begin(), report.tokens->end()};
            tokensChanged = true;
        }
        // The first problem is kept; a later one does not replace it.
        if (!report.problem.empty() && placed->problem.empty()) placed->problem = report.problem;
    }
    if (tokensChanged) noteReaders();
    // What the gauges sent while they ran, answered as the simulator answers events queued in a frame.
    for (const GaugeReport& report : reports)
        for (const auto& [id, value] : report.keyEvents) simulation_.answer(id);
    // Only a click reports what the simulation changed; nothing keeps a history.
    simulation_.changes.clear();
    simulation_.notes.clear();
}

// Rebuilds the list from nothing, counting running gauges only, and hands the simulation the same
// tokens.
void Panel::noteReaders() {
    readers_.clear();
    std::set<std::uint32_t> tokens;
    for (const PlacedGauge& placed : gauges_) {
        if (!placed.running()) continue;
        for (const std::uint32_t token : placed.tokens) {
            auto& names = readers_[token];
            // Two gauges of one library share a name, so a token both read lists that name once.
            if (std::ranges::find(names, placed.name) == names.end()) names.push_back(placed.name);
            tokens.insert(token);
        }
    }
    simulation_.setTokensOnPanel(std::move(tokens));
}

void Panel::startAll() {
    std::vector<GaugeId> ids;
    for (const PlacedGauge& placed : gauges_)
        if (placed.running()) ids.push_back(placed.id);
    apply(runners_->start(ids, variables_));
    // A gauge that stopped at its start without reporting tokens leaves the readers here.
    noteReaders();
}

// Every gauge of the library is replaced in its entry, keeping place and size, and the new ones
// are started together at the end.
void Panel::reload(const std::filesystem::path& library, const FreshArt& fresh) {
    shelf_.restock(library, fresh.art);
    std::vector<GaugeId> started;
    for (PlacedGauge& placed : gauges_) {
        // Paths are compared as written, so `library` must be spelled as the gauge's `file` is.
        if (placed.file != library) continue;
        if (placed.id != 0) runners_->unload(placed.id);
        // Cleared at once, so that a failure below does not leave an id that would be unloaded a
        // second time.
        placed.id = 0;
        placed.problem.clear();
        placed.scene = {};
        placed.drawn.reset();
        placed.tokens.clear();
        try {
            // Thrown to the catch below, so a file that could not be read ends like any other
            // failure. The old art stays in place and faceWidth() still answers from it.
            if (!fresh.art) throw std::runtime_error(fresh.problem);
            placed.art = fresh.art;
            placed.picture = std::make_unique<GaugePicture>(placed.art, placed.width, placed.height);
            loadInRunner(placed);
            if (placed.running()) started.push_back(placed.id);
        } catch (const std::exception& error) {
            placed.problem = error.what();
            placed.picture.reset();
        }
    }
    apply(runners_->start(started, variables_));
    noteReaders();
}

void Panel::tick() {
    std::vector<GaugeId> ids;
    for (const PlacedGauge& placed : gauges_)
        if (placed.running()) ids.push_back(placed.id);
    apply(runners_->tick(ids, variables_));
}

void Panel::advance(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        // The simulation moves first, so the gauges tick with the values it has just set. 18 ticks
        // make one second; zero or fewer do nothing.
        simulation_.tick();
        tick();
    }
}

ClickResult Panel::click(int x, int y) {
    ClickResult result{.x = x, .y = y};
    // Searched from the back, because the gauge placed last is drawn on top.
    const auto hit =
        std::find_if(gauges_.rbegin(), gauges_.rend(), [&](const PlacedGauge& g) { return g.contains(x, y); });
    if (hit == gauges_.rend()) return result;
    PlacedGauge& placed = *hit;
    result.gauge = &placed;
    // Back from the place on the panel to the gauge's own pixels.
    result.gaugeX = int(std::int64_t(x - placed.x) * placed.faceWidth() / placed.width);
    // A face 200 high shown 100 high turns 30 pixels below the gauge's top into 60. The product is
    // taken in 64 bits so it cannot overflow, and contains() has already ruled out a height of 0.
    result.gaugeY = int(std::int64_t(y - placed.y) * placed.faceHeight() / placed.height);
    // A stopped gauge is still named in the result, but no click is sent to it.
    if (!placed.running()) return result;
    clickAt(placed, result);
    return result;
}

ClickResult Panel::clickGauge(const std::string& name, int gaugeX, int gaugeY) {
    ClickResult result{.gaugeX = gaugeX, .gaugeY = gaugeY};
    const auto found = std::ranges::find(gauges_, name, &PlacedGauge::name);
    // A stopped gauge leaves result.gauge null here, unlike in click(). Where several gauges share
    // the name, the first one counts.
    if (found == gauges_.end() || !found->running()) return result;
    result.gauge = &*found;
    // The reverse of the scaling in click(), rounded towards zero: 61 on a face 200 wide shown 100
    // wide lies 30 from the gauge's left edge.
    result.x = found->x + int(std::int64_t(gaugeX) * found->width / found->faceWidth());
    result.y = found->y + int(std::int64_t(gaugeY) * found->height / found->faceHeight());
    clickAt(*found, result);
    return result;
}

void Panel::clickAt(PlacedGauge& placed, ClickResult& result) {
    std::vector<GaugeReport> restarts;
    ClickReply reply = runners_->click(placed.id, result.gaugeX, result.gaugeY, 0, variables_, restarts);
    // Must come before the answers below: apply() empties the simulation's changes and notes, and
    // would wipe out what this click is to report.
    apply(restarts);
    result.area = reply.area;
    result.handlerResult = reply.handlerResult;
    result.calls = std::move(reply.calls);
    if (!reply.problem.empty() && placed.problem.empty()) placed.problem = reply.problem;
    // Taken from the gauge rather than the reply, since apply() may have stored a problem for it
    // as well.
    result.fault = placed.problem;
    // The simulation answers the key events the handler sent, in order.
    for (const HostCall& call : result.calls)
        if (call.function == "sendKeyEvent" && call.args.size() == 2) simulation_.answer(call.args[0]);
    // Taken and emptied in one step, so the next click starts with none of these.
    result.changes = std::exchange(simulation_.changes, {});
    result.notes = std::exchange(simulation_.notes, {});
}

// The part of a gauge's rectangle that lies on its sheet: at x 380 and 50 wide on a sheet ending
// at 400, the box ends at 400. Wholly outside the sheet, the box comes out empty, with an end at
// or before its start.
Panel::Box Panel::clipOf(const PlacedGauge& placed) const {
    Box box{0, 0, width_, height_};
    if (placed.sheet >= 0) {
        const auto [x, y] = layout_.origins[std::size_t(placed.sheet)];
        const Image& sheet = sheets_[std::size_t(placed.sheet)].background;
        box = {x, y, x + sheet.width, y + sheet.height};
    }
    return {std::max(box.left, placed.x), std::max(box.top, placed.y), std::min(box.right, placed.x + placed.width),
            std::min(box.bottom, placed.y + placed.height)};
}

void Panel::drawBackdrop(const Box& box) {
    for (int y = box.top; y < box.bottom; ++y)
        std::fill_n(&canvas_.at(box.left, y), std::max(0, box.right - box.left), kPanelColour);
    for (const SheetPlace& place : sheets()) {
        const Image& sheet = place.sheet->background;
        // Limits the copy to where box and sheet overlap; without an overlap `left < right` stops
        // the loop before a negative count is copied. With the box at 30 and the sheet at 10,
        // copying starts at the sheet's column 20.
        const int left = std::max(box.left, place.x), right = std::min(box.right, place.x + sheet.width);
        for (int y = std::max(box.top, place.y); y < std::min(box.bottom, place.y + sheet.height) && left < right; ++y)
            std::copy_n(&sheet.at(left - place.x, y - place.y), right - left, &canvas_.at(left, y));
    }
}

const Image& Panel::draw() {
    const bool fresh = canvas_.width != width_ || canvas_.height != height_ || canvas_.pixels.empty();
    if (fresh) {
        // The sheets under their titles, with their backgrounds; the gauges go over them.
        std::vector<Image> backgrounds;
        for (const Sheet& sheet : sheets_) backgrounds.push_back(sheet.background);
        canvas_ = sheets_.empty() ? Image(width_, height_, kPanelColour) : drawSheets(sheets_, backgrounds);
        framedLast_.assign(gauges_.size(), false);
    }
    // What changed is drawn again, each only within its sheet. A gauge drawn covers its whole rectangle (its face is
    // opaque), so what lies over it is drawn again too; where one is not drawn, the backdrop and every gauge
    // under or over it are.
    const auto shown = [](const PlacedGauge& placed) {
        return placed.picture != nullptr && !placed.scene.layers.empty();
    };
    std::vector<bool> redraw(gauges_.size(), fresh);
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        const PlacedGauge& placed = gauges_[i];
        // A gauge is drawn when its scene would look different from the one last drawn.
        if (shown(placed) && (!placed.drawn || !placed.drawn->samePicture(placed.scene))) redraw[i] = true;
        // The red frame came or went, which changes the picture even if the scene did not.
        if (framedLast_[i] != !placed.problem.empty()) redraw[i] = true;
    }
    const auto meets = [](const Box& a, const Box& b) {
        // Right and bottom edges lie outside a box, so gauges that merely touch do not meet.
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    // Repeats until a pass marks nothing new, because marks can also spread backwards. Gauge 2
    // with nothing to show marks gauge 0 beneath it, and only the next pass lets gauge 0 mark
    // gauge 1 that lies over it. Marks are never taken back, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < gauges_.size(); ++i)
            for (std::size_t j = 0; j < gauges_.size() && redraw[i]; ++j)
                if (!redraw[j] && (j > i || !shown(gauges_[i])) && meets(clipOf(gauges_[i]), clipOf(gauges_[j])))
                    redraw[j] = grew = true;
    }
    // All backdrops go down before the first gauge is drawn; mixed in with the gauges they would
    // wipe out neighbours already painted. A fresh canvas has its backdrop already.
    for (std::size_t i = 0; i < gauges_.size(); ++i)
        if (redraw[i] && !fresh && !shown(gauges_[i])) drawBackdrop(clipOf(gauges_[i]));
    for (std::size_t i = 0; i < gauges_.size(); ++i) {
        if (!redraw[i]) continue;
        PlacedGauge& placed = gauges_[i];
        const Box clip = clipOf(placed);
        if (shown(placed)) {
            try {
                placed.picture->draw(canvas_, placed.x, placed.y, placed.scene,
                                     {clip.left, clip.top, clip.right, clip.bottom});
                // Noted only after the drawing went through, so `drawn` does not claim a scene
                // that failed to reach the canvas.
                placed.drawn = placed.scene;
            } catch (const std::exception& error) {
                if (placed.problem.empty()) placed.problem = error.what();
                drawBackdrop(clip);
            }
        }
        // Looked at after the drawing, so a gauge that failed just now gets its frame in this same
        // picture.
        framedLast_[i] = !placed.problem.empty();
        if (framedLast_[i]) {
            drawOutline(canvas_, placed.x, placed.y, placed.width, placed.height, kStoppedFrame);
            // A second outline one pixel further in makes the frame two pixels thick.
            drawOutline(canvas_, placed.x + 1, placed.y + 1, placed.width - 2, placed.height - 2, kStoppedFrame);
        }
    }
    return canvas_;
}

const Image& Panel::picture() {
    tick();
    return draw();
}

std::filesystem::path Panel::libraryDir(const PlacedGauge& placed) const {
    return options_.libraryDir.empty() ? placed.file.parent_path() : options_.libraryDir;
}

std::vector<std::string> Panel::problems() const {
    // What the configuration could not supply comes first, then the gauges in their order.
    std::vector<std::string> lines = configProblems_;
    for (const PlacedGauge& placed : gauges_)
        if (!placed.problem.empty()) lines.push_back(placed.problem);
    return lines;
}

}  // namespace host
