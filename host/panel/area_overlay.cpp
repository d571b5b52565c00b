#include "host/panel/area_overlay.h"

#include <algorithm>

#include "host/drawing/label.h"
#include "host/drawing/label_placement.h"

namespace host {
namespace {

constexpr Pixel kAreaColour{255, 200, 0, 255};
constexpr Pixel kLabelBackground{24, 32, 60, 255};  // apart from the faces' own near-black

std::string label(const AreaEvents& area) {
    if (area.keyEvents.empty()) return "no key event";
    const KeyEvent* e = findKeyEvent(area.keyEvents.front());
    return e != nullptr ? std::string(e->name) : "#" + std::to_string(area.keyEvents.front());
}

}  // namespace

std::vector<AreaEvents> discoverAreaEvents(const std::filesystem::path& gauge) {
    std::unique_ptr<Panel> loaded;
    try {
        loaded = std::make_unique<Panel>(gauge);
    } catch (const std::exception&) {
        return {};  // a gauge that cannot start has no areas to show; the panel reports why
    }
    Panel& scratch = *loaded;
    std::vector<AreaEvents> out;
    for (const ClickableArea& area : scratch.gauges().front().gauge->clickableAreas())
        out.push_back({area.x, area.y, area.width, area.height, area.rect->cursor, {}});
    for (AreaEvents& area : out) {
        // An area whose middle lies off the face can never be clicked.
        const std::int64_t x = area.x + area.width / 2, y = area.y + area.height / 2;
        if (x < 0 || y < 0 || x >= scratch.width() || y >= scratch.height()) continue;
        const ClickResult click = scratch.click(int(x), int(y));
        for (const HostCall& call : click.calls)
            if (call.function == "sendKeyEvent") area.keyEvents.push_back(call.args.at(0));
    }
    return out;
}

std::vector<PlacedLabel> labelAreas(const Panel& panel) {
    std::vector<LabelRequest> requests;
    for (const PlacedGauge& placed : panel.gauges()) {
        if (!placed.running()) continue;
        const double sx = double(placed.width) / placed.renderer->width();
        const double sy = double(placed.height) / placed.renderer->height();
        for (const AreaEvents& area : discoverAreaEvents(placed.file)) {
            // Boxes far off the picture are kept within reach of an int; they are drawn only where they meet it.
            const auto fit = [](double v) { return int(std::clamp(v, -1e6, 1e6)); };
            requests.push_back({{placed.x + fit(double(area.x) * sx), placed.y + fit(double(area.y) * sy),
                                 std::max(1, fit(double(area.width) * sx)), std::max(1, fit(double(area.height) * sy))},
                                label(area)});
        }
    }
    return placeLabels(requests, panel.width(), panel.height());
}

void drawAreas(const Panel& panel, Image& picture) {
    const std::vector<PlacedLabel> labels = labelAreas(panel);
    for (const PlacedLabel& label : labels)
        drawOutline(picture, label.target.x, label.target.y, label.target.width, label.target.height, kAreaColour);
    drawPlacedLabels(picture, labels, kAreaColour, kLabelBackground);
}

}  // namespace host
