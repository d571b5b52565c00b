#include "host/panel/panel_config.h"

#include <cstdio>

namespace host {

std::string panelConfig(const PanelLayout& layout) {
    char line[256];
    std::string out =
        "// Sample panel configuration: every gauge of this bundle at the size of its face\n"
        "// bitmap, laid out as in preview/panel.png. Copy the window section into an\n"
        "// aircraft's panel.cfg, renumbering the window to fit.\n"
        "\n"
        "[Window Titles]\n"
        "Window00=Gauges\n"
        "\n"
        "[Window00]\n";
    std::snprintf(line, sizeof line, "size_mm=%d,%d\n", layout.width, layout.height);
    out += line;
    out += "position=0\nvisible=1\nident=MAIN_PANEL\n\n";
    int number = 0;
    for (const Placement& g : layout.gauges) {
        std::snprintf(line, sizeof line, "gauge%02d=%s!%s, %d, %d, %d, %d\n", number++, g.name.c_str(), g.name.c_str(),
                      g.x, g.y, g.width, g.height);
        out += line;
    }
    return out;
}

}  // namespace host
