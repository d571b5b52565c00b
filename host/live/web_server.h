// The live panel over HTTP: one page (its own files, read once at the start;
// no path from a request reaches the file system), a JSON API and a stream of
// server-sent events.
//
//   GET  /  /app.js  /style.css    the page
//   GET  /sound/click.wav          the deice panel's click, when the working directory holds it
//   GET  /api/panel                the panel described (size, gauges and areas, variables, states)
//   GET  /api/events               what changes, as server-sent events (pictures, variables, log, status)
//   POST /api/click    {"x": 10, "y": 20}
//   POST /api/set      {"variable": "mp1", "value": "30inHg"}
//   POST /api/control  {"action": "play" | "pause" | "step" | "reset"}
//   POST /api/state    {"name": "cruise"}
//
// With --edit, the layout edited in the page and saved to the configuration
// the server was started with (layout_editor.h); without it these answer 403:
//   GET  /api/layout                 each gauge's line, whether there is something to undo, redo or save
//   GET  /api/libraries              the libraries the panel's search finds, with their faces' sizes
//   GET  /api/library-face?index=0   a listed library's face, small, as PNG
//   POST /api/edit     {"action": "move", "gauge": 3, "box": [x, y, w, h]}   (in the section's pixels)
//                      {"action": "add", "section": 0, "library": 5, "at": [x, y]}
//                      {"action": "remove", "gauge": 3}  {"action": "undo"}  {"action": "redo"}
//   POST /api/save     {}   409 when the file changed on disk since it was read
//   POST /api/reload   {}   the file read afresh, the edits dropped
//
// Safe by default: it listens on 127.0.0.1 unless told otherwise; it answers
// only requests whose Host header names an address it serves (no DNS
// rebinding), takes only JSON bodies of a few kilobytes from its own origin,
// and answers a bad request with a 4xx JSON error while the panel goes on.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "host/live/layout_editor.h"
#include "host/live/live_panel.h"

namespace host {

struct ServeOptions {
    std::string bind = "127.0.0.1";
    int port = 8018;
    std::map<std::string, std::pair<std::string, std::string>> files;  // path → (content type, bytes)
    std::optional<LivePanel::Following> following = {};                // --watch: the files followed
    LayoutEditor* editor = nullptr;  // --edit: the layout the page edits, which the panel is made from
};

// Runs the panel live and serves it until SIGINT or SIGTERM; prints the address
// once listening. Throws std::runtime_error with one line when it cannot listen.
void serve(const LivePanel::PanelMaker& makePanel, const std::vector<NamedState>& states, const ServeOptions& options,
           std::ostream& out);

}  // namespace host
