#include "host/panel/area_overlay.h"

#include <algorithm>

#include "host/drawing/label.h"

namespace host {
namespace {

constexpr Pixel kAreaColour{255, 200, 0, 255};
constexpr Pixel kLabelBackground{20, 20, 20, 255};

std::string label(const AreaEvents& area) {
    if (area.keyEvents.empty()) return "no key event";
    const KeyEvent* e = findKeyEvent(area.keyEvents.front());
    return e != nullptr ? std::string(e->name) : "#" + std::to_string(area.keyEvents.front());
}

}  // namespace

std::vector<AreaEvents> discoverAreaEvents(Panel& panel, const PlacedGauge& placed) {
    return panel.runners().areaEvents(placed.file, panel.libraryDir(placed));
}

void drawAreas(Panel& panel, Image& picture) {
    for (const PlacedGauge& placed : panel.gauges()) {
        if (!placed.running()) continue;
        const double sx = double(placed.width) / placed.faceWidth();
        const double sy = double(placed.height) / placed.faceHeight();
        for (const AreaEvents& area : discoverAreaEvents(panel, placed)) {
            // Outlines are drawn only where they meet the picture.
            const auto fit = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
            const AreaBox& box = area.box;
            const int x = placed.x + fit(double(box.x) * sx), y = placed.y + fit(double(box.y) * sy);
            drawOutline(picture, x, y, std::max(1, fit(double(box.width) * sx)), std::max(1, fit(double(box.height) * sy)),
                        kAreaColour);
            drawLabel(picture, x + 1, y + 1, label(area), kAreaColour, kLabelBackground);
        }
    }
}

}  // namespace host
