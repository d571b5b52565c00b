// A panel configuration's gauges placed anew in its own text, as its author
// wrote it: a gauge line that moves changes only in the numbers that changed
// (its spacing and comment stay), a removed line goes, a new one follows the
// section's last gauge line in the file's own line endings, and every other
// byte stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/panel/panel_config.h"
#include "host/panel/sheets.h"

namespace host {

// `placement` at a new place and size, with the fields its line gives: a size
// it gave stays given; a width alone stays alone while the height follows the
// face's proportions; a size the same as before leaves the line's fields as
// they were.
GaugePlacement placedAt(GaugePlacement placement, const GaugeBox& box, std::optional<FaceSize> face);

// Whether a library or gauge name can be written on a new gauge line and read
// back as itself: printable ASCII without ',', '!' or "//", no space at either end.
bool writableName(std::string_view name);

// `read` is `text` as read (parsePanelConfig); `edited` is `read` with the
// gauges of some sections changed: each a placement of `read` (its `line`) at
// its place and size, or a new one (line 0) placed after them. Those sections'
// gauge lines are written anew; where a section gains or loses a gauge, its
// gauge keys are numbered again without gaps from its first number. Throws
// ConfigError when the text would not read back as `edited` places its gauges
// (a gauge key given twice in the section, a number beyond the limits, a name
// a line cannot hold).
std::string placeGauges(std::string_view text, const PanelConfig& read, const PanelConfig& edited);

}  // namespace host
