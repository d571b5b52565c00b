// The gauge whose code is running on this thread: the services and stand-ins
// that gauge code calls answer for it.
#pragma once

namespace host {

class LoadedGauge;

class GaugeScope {
public:
    explicit GaugeScope(LoadedGauge& gauge);
    ~GaugeScope();
    GaugeScope(const GaugeScope&) = delete;
    GaugeScope& operator=(const GaugeScope&) = delete;

    // The gauge whose code is running; a call from gauge code outside any
    // scope is a host fault and stops the program.
    static LoadedGauge& active();

private:
    LoadedGauge* previous_;
};

}  // namespace host
