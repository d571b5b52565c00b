// Entering gauge code: the gauge whose services answer, and the FPU state the
// plug-ins were written for.
#pragma once

#include <cstdint>

namespace host {

class LoadedGauge;

// Windows starts every process with 53-bit precision, round to nearest, all
// exceptions masked; gauge arithmetic must round as it does there.
constexpr std::uint16_t kWindowsFpuControl = 0x027f;

class GaugeScope {
public:
    explicit GaugeScope(LoadedGauge& gauge);
    ~GaugeScope();
    GaugeScope(const GaugeScope&) = delete;
    GaugeScope& operator=(const GaugeScope&) = delete;

    // The gauge whose code is running; a call from gauge code outside
    // any scope is a host fault and stops the program.
    static LoadedGauge& active();

private:
    LoadedGauge* previous_;
    std::uint16_t savedControl_;
};

}  // namespace host
