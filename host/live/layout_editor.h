// The panel's layout edited in the page, as authors lay out a window: gauges
// moved, resized, added from the libraries the panel's search finds, removed;
// every edit a step that undo and redo go back and forth over. Each edit is
// applied to the running panel at once (Panel::relayout: the gauges kept go on,
// only placed anew). Places and sizes are in the section's pixels, as gaugeNN=
// lines give them.
//
// Saving writes the configuration the server was started with as its author
// wrote it (config_edit.h): only the gauge lines touched differ. The first save
// of a run keeps the file as it was beside it, as <file>.bak; every write is
// whole or nothing, and through a link to the file it leads to; a file that
// changed on disk since it was read, up to the moment the saved one takes its
// place, is not written over (reload reads it afresh, dropping the edits).
//
// Its own mutex guards it: the live panel asks for the layout from its lock
// (LivePanel::relayout, and each time it makes the panel afresh), the server's
// requests from theirs.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/drawing/output_file.h"
#include "host/live/live_panel.h"
#include "host/panel/config_edit.h"

namespace host {

class LayoutEditor {
public:
    // Throws ConfigError when the file cannot be read as a panel configuration.
    LayoutEditor(std::filesystem::path file, std::vector<std::filesystem::path> gaugesFolders);

    // The layout as edited: what the panel is made from.
    PanelConfig config() const;

    // Each lays `panel` out anew and says what it did; a BadRequest changes neither. Gauges are numbered as
    // the panel numbers them: windows first, each section in its order.
    Relaid move(Panel& panel, std::size_t gauge, const GaugeBox& box);
    Relaid add(Panel& panel, std::size_t section, std::size_t library, int x, int y);
    Relaid remove(Panel& panel, std::size_t gauge);
    Relaid undo(Panel& panel);
    Relaid redo(Panel& panel);
    // The file as it is on disk now (readAfresh, before the panel's lock is taken); the edits are dropped.
    std::string readAfresh() const;
    Relaid reload(Panel& panel, std::string text);

    // Writes the layout to the file; returns what it wrote, as "panel.cfg (kept as panel.cfg.bak)".
    // Throws FileChanged (output_file.h), or std::runtime_error when the file cannot be read or written.
    std::string save();

    // {"file", "lines": each gauge's line as it would be saved, "canUndo", "canRedo", "unsaved"}
    nlohmann::ordered_json state() const;
    // Every library the panel's search finds ([{"name", "gauge", "face": [w, h]}]), numbered for add() and
    // face(); one that cannot be read as a gauge is left out.
    nlohmann::ordered_json libraries();
    // A listed library's face as a small PNG; nothing when there is no such one.
    std::optional<std::string> face(std::size_t library);

private:
    // One layout: the configuration read with its gauges placed anew, each gauge known by a number that
    // stays with it from step to step.
    struct Step {
        PanelConfig placed;
        std::vector<int> ids;  // in the panel's order
    };
    struct Library {
        std::filesystem::path file;
        std::string gauge;
        FaceSize face;
    };

    // Lays the panel out as `next` places its gauges; commits nothing.
    Relaid show(Panel& panel, const Step& next, std::string said);
    Relaid edit(Panel& panel, Step next, std::string said);
    // With what the pages show of the layout as it now is.
    Relaid told(Relaid relaid) const;
    nlohmann::ordered_json stateNow() const;

    std::filesystem::path file_;
    std::vector<std::filesystem::path> gaugesFolders_;
    mutable std::mutex mutex_;
    std::string text_;   // the file as read
    PanelConfig read_;   // text_, read
    std::string onDisk_;  // what the file holds, as last read or written
    std::vector<Step> steps_;
    std::size_t current_ = 0;
    std::string edited_;  // the current step's text
    PanelConfig config_;  // edited_, read
    int nextId_ = 0;
    bool backedUp_ = false;
    std::vector<Library> libraries_;  // as last listed
    std::map<std::filesystem::path, std::string> faces_;  // PNGs by file
};

}  // namespace host
