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
// Safe by default: it listens on 127.0.0.1 unless told otherwise; it answers
// only requests whose Host header names an address it serves (no DNS
// rebinding), takes only JSON bodies of a few kilobytes from its own origin,
// and answers a bad request with a 4xx JSON error while the panel goes on.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "host/live/live_panel.h"

namespace host {

struct ServeOptions {
    std::string bind = "127.0.0.1";
    int port = 8018;
    std::map<std::string, std::pair<std::string, std::string>> files;  // path → (content type, bytes)
    std::optional<LivePanel::Following> following = {};                // --watch: the files followed
};

// Runs the panel live and serves it until SIGINT or SIGTERM; prints the address
// once listening. Throws std::runtime_error with one line when it cannot listen.
void serve(const LivePanel::PanelMaker& makePanel, const std::vector<NamedState>& states, const ServeOptions& options,
           std::ostream& out);

}  // namespace host
