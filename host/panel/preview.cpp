#include "host/panel/preview.h"

#include <algorithm>
#include <stdexcept>

#include "host/panel/panel_layout.h"
#include "host/drawing/png.h"

namespace host {
namespace {

struct NamedState {
    std::string name;
    std::vector<Assignment> assignments;
};

// Sample values for gauges whose pictures the records alone cannot drive: the
// gear legs read 0 (up) to 16383 (down), the fuel dials divide free-standing
// variables, the radios show packed codes and frequencies, the DME free-standing
// distances. `states` replace the resting state and the states derived from
// icons and needles.
struct GaugeSamples {
    std::string gauge;
    std::vector<Assignment> rest = {};
    std::vector<NamedState> states = {};
};

std::vector<NamedState> legs() {
    return {{"up", {{333, 0}, {332, 0}, {334, 0}}},
            {"travelling", {{333, 6000}, {332, 10000}, {334, 14000}}},
            {"down", {{333, 16383}, {332, 16383}, {334, 16383}}}};
}

std::vector<NamedState> tank(std::uint32_t contents, std::uint32_t capacity) {
    return {{"empty", {{contents, 0}, {capacity, 100}}},
            {"half", {{contents, 50}, {capacity, 100}}},
            {"full", {{contents, 100}, {capacity, 100}}}};
}

const std::vector<GaugeSamples> kSamples = {
    {.gauge = "vorn_gear_pos", .states = legs()},
    {.gauge = "PropOSKLeftFuel", .states = tank(304, 292)},
    {.gauge = "PropOSKRightFuel", .states = tank(303, 298)},
    {.gauge = "PropOSKLeftFuelVX", .states = tank(305, 290)},
    {.gauge = "PropOSKRightFuelVX", .states = tank(305, 290)},
    {.gauge = "oskxpnd", .rest = {{38, 0x1200}}},          // code 1200
    {.gauge = "osknav2", .rest = {{27, 0x1345}}},          // 113.45
    {.gauge = "oskdme", .rest = {{31, 12.7}, {35, 3.4}}},  // radio 1 and radio 2 distances
};

std::string gaugeName(const LoadedGauge& gauge) {
    const char* name = gauge.headerVersion() == kHeaderVersion610 ? gauge.header610().name : gauge.header800().name;
    std::string out;
    for (const char* c = name; out.size() < 256 && gauge.checked<const char>(c, "gauge name") != '\0'; ++c) out += *c;
    return out;
}

struct Icon {
    std::uint32_t token, frameCount;
};

Icon iconOf(const LoadedGauge& gauge, const ElementHeader* element) {
    const std::uint32_t token = gauge.headerVersion() == kHeaderVersion610
                                    ? gauge.checked<IconElement610>(element, "icon").variable.token
                                    : gauge.checked<IconElement>(element, "icon").variable.token;
    return {token, frameCountOf(gauge, *element)};
}

std::vector<PreviewState> derivedStates(const LoadedGauge& gauge, const std::vector<Assignment>& rest) {
    std::vector<Icon> icons;
    std::vector<const NeedleElement*> needles;
    for (const ElementHeader* element : gauge.elements()) {
        if (element->kind == kIcon && iconOf(gauge, element).token != 0) icons.push_back(iconOf(gauge, element));
        if (element->kind == kNeedle) {
            const auto& needle = gauge.checked<NeedleElement>(element, "needle");
            if (needle.variable.token != 0 && needle.scaleCount > 0) needles.push_back(&needle);
        }
    }
    std::vector<PreviewState> states;
    std::uint32_t frames = 0;
    for (const Icon& icon : icons) frames = std::max(frames, std::min(icon.frameCount, 16u));
    for (std::uint32_t k = 1; k < frames; ++k) {
        PreviewState state{"frame" + std::to_string(k), rest, {}};
        for (const Icon& icon : icons) state.assignments.push_back({icon.token, double(k)});
        states.push_back(state);
    }
    // One state per point of the longest table, named by that point's value.
    const NeedleElement* longest = nullptr;
    for (const NeedleElement* needle : needles)
        if (longest == nullptr || scaleOf(gauge, *needle).size() > scaleOf(gauge, *longest).size()) longest = needle;
    const std::size_t points = longest != nullptr ? scaleOf(gauge, *longest).size() : 0;
    for (std::size_t i = 0; i < points; ++i) {
        const double value = scaleOf(gauge, *longest)[i].value;
        PreviewState state{"at-" + formatValue(longest->variable.token, value), rest, {}};
        for (const NeedleElement* needle : needles) {
            const auto scale = scaleOf(gauge, *needle);
            state.assignments.push_back({needle->variable.token, scale[std::min(i, scale.size() - 1)].value});
        }
        states.push_back(state);
    }
    return states;
}

}  // namespace

std::vector<PreviewState> previewStates(const LoadedGauge& gauge) {
    const std::string name = gaugeName(gauge);
    const auto samples = std::find_if(kSamples.begin(), kSamples.end(), [&](const auto& s) { return s.gauge == name; });
    const std::vector<Assignment> rest = samples != kSamples.end() ? samples->rest : std::vector<Assignment>{};

    std::vector<PreviewState> states;
    if (samples != kSamples.end() && !samples->states.empty()) {
        for (const NamedState& s : samples->states) {
            PreviewState state{s.name, rest, {}};
            state.assignments.insert(state.assignments.end(), s.assignments.begin(), s.assignments.end());
            states.push_back(state);
        }
    } else {
        states.push_back({"rest", rest, {}});
        const auto derived = derivedStates(gauge, rest);
        states.insert(states.end(), derived.begin(), derived.end());
    }
    // Each area clicked once from rest: what each control does.
    int number = 0;
    for (const ClickableArea& area : gauge.clickableAreas())
        states.push_back(
            {"click" + std::to_string(++number), rest, {{area.x + area.width / 2, area.y + area.height / 2}}});
    return states;
}

Image showState(Workbench& bench, const PreviewState& state) {
    for (const Assignment& a : state.assignments) bench.gauge.set(a.token, a.value);
    bench.gauge.tick();
    for (const auto& [x, y] : state.clicks) bench.click(x, y);
    return bench.picture();
}

void writePreviews(const std::filesystem::path& distDir, const std::filesystem::path& outDir, std::ostream& progress) {
    const std::vector<std::filesystem::path> files = gaugeFiles(distDir);
    std::filesystem::create_directories(outDir);
    std::vector<GaugeSize> sizes;
    std::vector<Image> panelPictures;
    std::vector<std::string> failures;
    for (std::size_t n = 0; n < files.size(); ++n) {
        const std::string name = files[n].stem().string();
        progress << "[" << n + 1 << "/" << files.size() << "] " << name << ": " << std::flush;
        try {
            const std::vector<PreviewState> states = previewStates(Workbench(files[n]).gauge);
            std::vector<Image> pictures;
            std::string shown;
            for (const PreviewState& state : states) {
                Workbench bench(files[n]);  // each state from a freshly loaded gauge
                Image picture = showState(bench, state);
                if (std::find(pictures.begin(), pictures.end(), picture) != pictures.end()) continue;
                writePng(outDir / (name + "-" + state.name + ".png"), picture);
                pictures.push_back(std::move(picture));
                shown += " " + state.name;
            }
            const Image& middle = pictures[pictures.size() / 2];
            sizes.push_back({name, middle.width, middle.height});
            panelPictures.push_back(middle);
            progress << middle.width << "x" << middle.height << ", " << pictures.size() << " pictures:" << shown
                     << "\n";
        } catch (const std::exception& error) {
            progress << "failed: " << error.what() << "\n";
            failures.push_back(name);
        }
    }

    const PanelLayout layout = layOutPanel(sizes);
    Image sheet(layout.width, layout.height, kPanelColour);
    for (const Placement& place : layout.gauges) {
        const Image& picture = panelPictures[place.gauge];
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(&picture.at(0, y), picture.width, &sheet.at(place.x, place.y + y));
    }
    writePng(outDir / "panel.png", sheet);
    progress << "panel.png: " << sheet.width << "x" << sheet.height << ", " << layout.gauges.size() << " gauges\n";
    if (!failures.empty())
        throw std::runtime_error(std::to_string(failures.size()) + " of " + std::to_string(files.size()) +
                                 " gauges could not be shown (see above)");
}

}  // namespace host
