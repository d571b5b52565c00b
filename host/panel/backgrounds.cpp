/*
 * Reads windows' bitmaps, one at a time or for a whole panel. readBackground() throws at the first
 * trouble; readBackgrounds() calls it for each window that names a bitmap and keeps the message
 * instead, so one bad file does not cost the others.
 */
#include "host/panel/backgrounds.h"

#include "host/drawing/bitmap_file.h"
#include "host/panel/library_search.h"
#include "host/reader/load_error.h"
#include "host/reader/text.h"

namespace host {

Image readBackground(const PanelConfig& config, const PanelWindow& window) {
    // at() throws std::out_of_range when the window has neither key, so a window without a
    // background must not get here.
    const int line = window.keys.at(window.keys.contains("file_1024") ? "file_1024" : "file");
    const std::filesystem::path folder = panelFolder(config.file);
    const auto file = fileNamed(folder, window.background);
    if (!file)
        throw ConfigError(config.file, line, printable(window.background) + ": no such file in " + shownFolder(folder));
    try {
        return readBitmapFile(*file);
    } catch (const LoadError& error) {
        throw ConfigError(config.file, line, error.what());
    }
}

Backgrounds readBackgrounds(const PanelConfig& config) {
    Backgrounds out;
    for (const PanelWindow& window : config.windows) {
        if (window.background.empty()) continue;
        try {
            // emplace() keeps the first bitmap when two windows share a section name.
            out.bySection.emplace(window.section, readBackground(config, window));
        } catch (const ConfigError& error) {
            out.problems.push_back(error.what());
        }
    }
    return out;
}

}  // namespace host
