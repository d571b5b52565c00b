// Windows' background bitmaps (file= or file_1024=), read from the panel
// folder, the one holding panel.cfg, by name in any case as on Windows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/drawing/image.h"
#include "host/panel/panel_config.h"

namespace host {

// The window's bitmap as it is in the file. Throws ConfigError at the file=
// line when the file is missing or is not a bitmap the workbench draws.
Image readBackground(const PanelConfig& config, const PanelWindow& window);

struct Backgrounds {
    std::map<std::string, Image> bySection;  // the windows whose bitmap was read
    std::vector<std::string> problems;       // one line for each that was not
};

Backgrounds readBackgrounds(const PanelConfig& config);

}  // namespace host
