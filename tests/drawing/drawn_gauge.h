// A gauge loaded in the test's own process, drawn as the workbench draws what it shows.
#pragma once

#include "host/drawing/render.h"
#include "host/execution/gauge_scene.h"

namespace test {

class DrawnGauge {
public:
    explicit DrawnGauge(const host::LoadedGauge& gauge) : gauge_(gauge), art_(gauge.image().file().name()) {}

    // The gauge as its elements showed at the last draw step, at its face's size.
    host::Image render() const { return host::drawScene(art_, host::sceneOf(gauge_)); }
    const host::Image& bitmap(std::uint32_t id) const { return art_.bitmap(id); }
    int width() const { return art_.faceWidth(); }
    int height() const { return art_.faceHeight(); }

private:
    const host::LoadedGauge& gauge_;
    host::GaugeArt art_;
};

}  // namespace test
