/*
 * Asks a runner which key events the click areas send, scales each area from the gauge's face to
 * its place on the panel, has the labels placed and draws the result. drawAreas() builds on
 * labelAreas(), which asks discoverAreaEvents() for each running gauge, so the events are asked
 * for anew at each drawing.
 */
#include "host/panel/area_overlay.h"

#include <algorithm>

#include "host/drawing/label.h"
#include "host/drawing/label_placement.h"

namespace host {
namespace {

constexpr Pixel kAreaColour{255, 200, 0, 255};
constexpr Pixel kLabelBackground{24, 32, 60, 255};  // apart from the faces' own near-black

// Names only the first key event of an area that has several. One the catalogue does not hold is
// shown by its number, as #65999.
std::string label(const AreaEvents& area) {
    if (area.keyEvents.empty()) return "no key event";
    const KeyEvent* e = findKeyEvent(area.keyEvents.front());
    return e != nullptr ? std::string(e->name) : "#" + std::to_string(area.keyEvents.front());
}

}  // namespace

std::vector<AreaEvents> discoverAreaEvents(Panel& panel, const PlacedGauge& placed) {
    return panel.runners().areaEvents(placed.file, panel.libraryDir(placed));
}

std::vector<PlacedLabel> labelAreas(Panel& panel) {
    std::vector<LabelRequest> requests;
    for (const PlacedGauge& placed : panel.gauges()) {
        if (!placed.running()) continue;
        const double sx = double(placed.width) / placed.faceWidth();
        const double sy = double(placed.height) / placed.faceHeight();
        for (const AreaEvents& area : discoverAreaEvents(panel, placed)) {
            // Boxes far off the picture are kept within reach of an int; they are drawn only where they meet it.
            const auto fit = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
            const AreaBox& box = area.box;
            // Width and height are at least 1: a box one pixel wide on a gauge shown at half size
            // would otherwise be cut to 0 and vanish.
            requests.push_back({{placed.x + fit(double(box.x) * sx), placed.y + fit(double(box.y) * sy),
                                 std::max(1, fit(double(box.width) * sx)), std::max(1, fit(double(box.height) * sy))},
                                label(area)});
        }
    }
    return placeLabels(requests, panel.width(), panel.height());
}

void drawAreas(Panel& panel, Image& picture) {
    const std::vector<PlacedLabel> labels = labelAreas(panel);
    // The outlines are drawn before the labels, so that no outline runs across a label's text.
    for (const PlacedLabel& label : labels)
        drawOutline(picture, label.target.x, label.target.y, label.target.width, label.target.height, kAreaColour);
    drawPlacedLabels(picture, labels, kAreaColour, kLabelBackground);
}

}  // namespace host
