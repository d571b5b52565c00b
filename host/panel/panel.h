// A panel: gauges placed together, sharing one set of variables and one
// simulation that answers their key events. A single gauge is a panel of one,
// at its face's own size, so everything the workbench does to a gauge it does
// to a panel.
//
// Gauge code runs in runner processes (host/runner/runner_pool.h), never here:
// the panel sends them its variables and clicks and gets back what each gauge
// shows (its scene), which it draws at the placed size. Coordinates are panel
// pixels from the top-left corner; a click goes to the topmost gauge under it,
// in that gauge's own pixels. A gauge that faults, hangs, ends its runner or
// cannot be loaded is stopped and reported; the others go on.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/render.h"
#include "host/panel/panel_config.h"
#include "host/panel/sheets.h"
#include "host/panel/simulation.h"
#include "host/runner/gauge_fault.h"
#include "host/runner/runner_pool.h"

namespace host {

struct PlacedGauge {
    std::string name;  // the library, as the configuration names it
    std::filesystem::path file;
    std::string gauge = {};  // the gauge the configuration names in it; empty: whichever it holds
    int x = 0, y = 0, width = 0, height = 0;  // on the panel
    GaugeId id = 0;                            // in the runners; 0 when it was never loaded
    std::shared_ptr<GaugeArt> art = {};        // null when the file cannot be read
    std::unique_ptr<GaugePicture> picture = {};
    Scene scene = {};                          // what it showed at its last tick
    std::optional<Scene> drawn = {};           // what the panel's picture shows of it
    int sheet = -1;                            // the window or virtual cockpit it lies on; -1: none
    GaugeBox placed = {};                      // where its section places it, in the section's pixels
    std::set<std::uint32_t> tokens = {};       // the variables it reads
    std::string problem = {};                  // why it does not run, one line; empty while it runs

    bool running() const { return id != 0 && problem.empty(); }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int faceWidth() const { return art != nullptr ? art->faceWidth() : width; }
    int faceHeight() const { return art != nullptr ? art->faceHeight() : height; }
};

struct ClickResult {
    int x = 0, y = 0;                    // panel pixels
    const PlacedGauge* gauge = nullptr;  // the gauge under the point, if any
    int gaugeX = 0, gaugeY = 0;          // the point in that gauge's pixels
    std::optional<AreaBox> area = {};    // the area hit, in gauge pixels
    std::int32_t handlerResult = 0;
    CallLog calls = {};                        // what the handler called in the host
    std::vector<VariableChange> changes = {};  // what the simulation changed in answer
    std::vector<std::string> notes = {};       // why the simulation did not answer
    std::string fault = {};                    // the gauge's fault, when the click stopped it
};

struct PanelOptions {
    std::filesystem::path libraryDir = {};     // where gauges find GaugeSound.dll; default: the gauge's folder
    std::shared_ptr<RunnerPool> runners = {};  // default: runners of its own
};

class Panel {
public:
    using Options = PanelOptions;

    // One gauge at its face's own size. Throws LoadError when it cannot be loaded.
    explicit Panel(const std::filesystem::path& gauge, Options options = {});
    // The gauges a configuration places, each window and virtual cockpit drawn
    // as a sheet of its own under its title. Libraries are found as the
    // simulator finds them (library_search.h), then in `gaugesFolders`. A gauge
    // that cannot be found, read or loaded, or a background that cannot be
    // read, is reported (problems()) and the rest goes on; a missing gauge is
    // drawn as an empty place framed in red.
    Panel(const PanelConfig& config, const std::vector<std::filesystem::path>& gaugesFolders, Options options = {});
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The gauges laid out anew as `config` places them, the variables as they are: kept[i], where given, is
    // the gauge now placed i-th, which goes on as it was, only placed anew; every other placement is loaded
    // and started afresh, and every gauge not kept is unloaded.
    void relayout(const PanelConfig& config, std::span<const std::optional<std::size_t>> kept);

    int width() const { return width_; }
    int height() const { return height_; }
    // The windows and virtual cockpits, each with its place in the panel's picture (none for a lone gauge).
    struct SheetPlace {
        const Sheet* sheet;
        int x, y;
    };
    std::vector<SheetPlace> sheets() const;
    std::vector<PlacedGauge>& gauges() { return gauges_; }
    const std::vector<PlacedGauge>& gauges() const { return gauges_; }
    Variables& variables() { return variables_; }
    Simulation& simulation() { return simulation_; }
    RunnerPool& runners() { return *runners_; }
    // The tokens the panel's gauges bind or refresh, each with its readers' names.
    const std::map<std::uint32_t, std::vector<std::string>>& readers() const { return readers_; }

    // Every running gauge updates and draws; the simulation then answers the key events they sent.
    void tick();
    // Simulated time: each tick (1/18 s) the simulation moves, then every gauge ticks.
    void advance(int ticks);
    ClickResult click(int x, int y);
    // A click at a point of the named gauge, in its own pixels, wherever the
    // panel places it; no gauge of that name: nothing happens (result.gauge null).
    ClickResult clickGauge(const std::string& name, int gaugeX, int gaugeY);
    // The panel as its gauges showed at the last tick; a stopped gauge shows its
    // last picture inside a red frame. Only what changed is drawn again.
    const Image& draw();
    // One tick, then the panel as it now shows.
    const Image& picture();
    // The library changed on disk and was read afresh (readArtAfresh, before any lock of the caller's): every
    // gauge of it is unloaded and loaded afresh in its place, and started; the panel's variables stay. Whatever
    // goes wrong is that gauge's problem, as at the start.
    void reload(const std::filesystem::path& library, const FreshArt& fresh);
    // A line for each gauge that does not run.
    std::vector<std::string> problems() const;
    // What happened to the runners that no gauge's problem says (gauges moved out of a runner they shared, and
    // why), in order.
    const std::vector<std::string>& runnerNotes() const { return runnerNotes_; }
    // Where the gauge finds the libraries it loads (GaugeSound.dll).
    std::filesystem::path libraryDir(const PlacedGauge& placed) const;

private:
    void place(PlacedGauge placed, const GaugePlacement* placement);
    void loadInRunner(PlacedGauge& placed);
    void takeRunnerNotes();
    void placeFound(const GaugePlacement& g, const LibrarySearch& search, const std::string& config);
    std::optional<FaceSize> faceFound(const GaugePlacement& g, const LibrarySearch& search,
                                      std::vector<std::shared_ptr<GaugeArt>>& held);
    void placeOnSheets();
    void startAll();
    void apply(const std::vector<GaugeReport>& reports);
    void noteReaders();
    void clickAt(PlacedGauge& placed, ClickResult& result);
    PlacedGauge* byId(GaugeId id);

    Options options_;
    std::vector<std::filesystem::path> gaugesFolders_;
    std::shared_ptr<RunnerPool> runners_;
    ArtShelf shelf_;
    Variables variables_;
    Simulation simulation_;
    std::vector<PlacedGauge> gauges_;
    std::map<std::uint32_t, std::vector<std::string>> readers_;
    int width_ = 0, height_ = 0;
    std::vector<Sheet> sheets_;
    SheetLayout layout_;
    std::vector<std::string> configProblems_;  // what of the configuration could not be read
    std::vector<std::string> runnerNotes_;
    Image canvas_;                   // drawn again in place, only where gauges changed: a panel is megabytes
    std::vector<bool> framedLast_;   // which gauges were drawn stopped last time

    struct Box {
        int left, top, right, bottom;
    };
    Box clipOf(const PlacedGauge& placed) const;  // what of the picture the gauge may touch: its sheet
    void drawBackdrop(const Box& box);            // the sheets (or the panel's colour) under the gauges
};

}  // namespace host
