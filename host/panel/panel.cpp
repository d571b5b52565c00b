#include "host/panel/panel.h"

#include <algorithm>
#include <cmath>

#include "host/drawing/label.h"
#include "host/drawing/scaling.h"

namespace host {
namespace {

constexpr int kWindowGap = 10;
constexpr Pixel kStoppedFrame{220, 40, 30, 255};

void addBound(const ModuleVar& variable, std::set<std::uint32_t>& tokens) {
    if (variable.token != 0) tokens.insert(variable.token);
}


}  // namespace

std::set<std::uint32_t> tokensRead(const LoadedGauge& gauge) {
    std::set<std::uint32_t> tokens;
    for (const ElementHeader* element : gauge.elements())
        for (const ModuleVar* variable : gauge.boundVariables(element)) addBound(*variable, tokens);
    for (const HostCall& call : gauge.calls)
        if (call.function == "variableInitialize" || call.function == "variableRefresh")
            addBound(gauge.checked<ModuleVar>(reinterpret_cast<void*>(std::uintptr_t{call.args.at(0)}), "variable"),
                     tokens);
    return tokens;
}

Panel::Panel(const std::filesystem::path& gauge, Options options)
    : options_(std::move(options)), simulation_(*variables_) {
    PlacedGauge placed{gauge.stem().string(), gauge};
    place(std::move(placed), std::nullopt, std::nullopt);
    if (!gauges_.front().problem.empty()) throw LoadError(gauges_.front().problem);
    width_ = gauges_.front().width;
    height_ = gauges_.front().height;
    startAll();
    if (!gauges_.front().problem.empty()) throw GaugeFault(gauges_.front().problem);
}

Panel::Panel(const PanelConfig& config, const std::filesystem::path& gaugesDir, Options options)
    : options_(std::move(options)), simulation_(*variables_) {
    // Windows, then virtual cockpits, one below another, each at its own size.
    std::vector<const PanelWindow*> sections;
    for (const auto* kind : {&config.windows, &config.vcockpits})
        for (const PanelWindow& section : *kind) sections.push_back(&section);
    int top = 0;
    for (const PanelWindow* section : sections) {
        const PanelWindow& window = *section;
        const std::size_t first = gauges_.size();
        for (const GaugePlacement& g : window.gauges) {
            PlacedGauge placed{g.library, gaugesDir / (g.library + ".gau"), g.x, top + g.y};
            place(std::move(placed), g.width, g.height);
            PlacedGauge& added = gauges_.back();
            if (added.running() && added.gauge->headerName() != g.gauge)
                added.problem = config.file + ":" + std::to_string(g.line) + ": " + g.library + ".gau holds gauge " +
                                added.gauge->headerName() + ", not " + g.gauge;
        }
        int windowWidth = window.size ? window.size->first : 0, windowHeight = window.size ? window.size->second : 0;
        for (std::size_t i = first; i < gauges_.size(); ++i) {
            windowWidth = std::max(windowWidth, gauges_[i].x + gauges_[i].width);
            windowHeight = std::max(windowHeight, gauges_[i].y + gauges_[i].height - top);
        }
        width_ = std::max(width_, windowWidth);
        height_ = top + windowHeight;
        top = height_ + kWindowGap;
    }
    startAll();
}

void Panel::place(PlacedGauge placed, std::optional<int> width, std::optional<int> height) {
    try {
        LoadedGauge::Options gaugeOptions{options_.libraryDir, variables_};
        placed.gauge = std::make_unique<LoadedGauge>(placed.file, gaugeOptions);
        placed.renderer = std::make_unique<Renderer>(*placed.gauge);
        const int faceWidth = placed.renderer->width(), faceHeight = placed.renderer->height();
        placed.width = width.value_or(faceWidth);
        // With the width alone, the height keeps the face's proportions.
        placed.height = height.value_or(width ? std::max(1, int(std::lround(double(*width) * faceHeight / faceWidth)))
                                              : faceHeight);
    } catch (const std::exception& error) {
        placed.problem = error.what();
        placed.renderer.reset();
        placed.gauge.reset();
        placed.width = width.value_or(0);
        placed.height = height.value_or(placed.width);
    }
    gauges_.push_back(std::move(placed));
}

bool Panel::run(PlacedGauge& placed, const std::function<void()>& work) {
    if (!placed.running()) return false;
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        placed.problem = error.what();
        return false;
    }
}

void Panel::startAll() {
    for (PlacedGauge& placed : gauges_) {
        if (!placed.running()) continue;
        placed.gauge->onKeyEvent = [this](std::uint32_t keyEvent, std::uint32_t) { simulation_.answer(keyEvent); };
        run(placed, [&] {
            placed.gauge->start();
            placed.gauge->tick();
        });
    }
    std::set<std::uint32_t> tokens;
    for (const PlacedGauge& placed : gauges_) {
        if (!placed.running()) continue;
        for (const std::uint32_t token : tokensRead(*placed.gauge)) {
            readers_[token].push_back(placed.name);
            tokens.insert(token);
        }
    }
    simulation_.setTokensOnPanel(std::move(tokens));
}

void Panel::tick() {
    for (PlacedGauge& placed : gauges_) run(placed, [&] { placed.gauge->tick(); });
}

void Panel::advance(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        simulation_.tick();
        tick();
    }
}

ClickResult Panel::click(int x, int y) {
    ClickResult result{.x = x, .y = y};
    const auto hit = std::find_if(gauges_.rbegin(), gauges_.rend(), [&](const PlacedGauge& g) { return g.contains(x, y); });
    if (hit == gauges_.rend()) return result;
    PlacedGauge& placed = *hit;
    result.gauge = &placed;
    if (!placed.running()) return result;
    // Back from the place on the panel to the gauge's own pixels.
    result.gaugeX = (x - placed.x) * placed.renderer->width() / placed.width;
    result.gaugeY = (y - placed.y) * placed.renderer->height() / placed.height;
    clickAt(placed, result);
    return result;
}

ClickResult Panel::clickGauge(const std::string& name, int gaugeX, int gaugeY) {
    ClickResult result{.gaugeX = gaugeX, .gaugeY = gaugeY};
    const auto found = std::ranges::find(gauges_, name, &PlacedGauge::name);
    if (found == gauges_.end() || !found->running()) return result;
    result.gauge = &*found;
    result.x = found->x + gaugeX * found->width / found->renderer->width();
    result.y = found->y + gaugeY * found->height / found->renderer->height();
    clickAt(*found, result);
    return result;
}

void Panel::clickAt(PlacedGauge& placed, ClickResult& result) {
    LoadedGauge& gauge = *placed.gauge;
    const std::size_t firstCall = gauge.calls.size();
    const std::size_t firstChange = simulation_.changes.size(), firstNote = simulation_.notes.size();
    run(placed, [&] {
        for (const ClickableArea& area : gauge.clickableAreas())
            if (area.contains(result.gaugeX, result.gaugeY)) {
                result.area = area;
                break;
            }
        result.handlerResult = gauge.click(result.gaugeX, result.gaugeY).result;
    });
    result.fault = placed.problem;
    result.calls.assign(gauge.calls.begin() + std::ptrdiff_t(firstCall), gauge.calls.end());
    result.changes.assign(simulation_.changes.begin() + std::ptrdiff_t(firstChange), simulation_.changes.end());
    result.notes.assign(simulation_.notes.begin() + std::ptrdiff_t(firstNote), simulation_.notes.end());
}

const Image& Panel::draw() {
    if (canvas_.width != width_ || canvas_.height != height_) canvas_ = Image(width_, height_);
    std::fill(canvas_.pixels.begin(), canvas_.pixels.end(), kPanelColour);
    Image& canvas = canvas_;
    for (PlacedGauge& placed : gauges_) {
        if (placed.renderer != nullptr) {
            try {
                if (placed.width == placed.renderer->width() && placed.height == placed.renderer->height()) {
                    placed.renderer->drawInto(canvas, placed.x, placed.y);
                } else {
                    const Image picture = scaled(placed.renderer->render(), placed.width, placed.height);
                    for (int y = 0; y < picture.height; ++y)
                        for (int x = 0; x < picture.width; ++x)
                            if (canvas.contains(placed.x + x, placed.y + y))
                                canvas.at(placed.x + x, placed.y + y) = picture.at(x, y);
                }
            } catch (const std::exception& error) {
                if (placed.problem.empty()) placed.problem = error.what();
            }
        }
        if (!placed.problem.empty()) {
            drawOutline(canvas, placed.x, placed.y, placed.width, placed.height, kStoppedFrame);
            drawOutline(canvas, placed.x + 1, placed.y + 1, placed.width - 2, placed.height - 2, kStoppedFrame);
        }
    }
    return canvas;
}

const Image& Panel::picture() {
    tick();
    return draw();
}

std::vector<std::string> Panel::problems() const {
    std::vector<std::string> lines;
    for (const PlacedGauge& placed : gauges_)
        if (!placed.problem.empty()) lines.push_back(placed.problem);
    return lines;
}

}  // namespace host
