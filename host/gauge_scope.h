// Entering gauge code: the panel whose services answer, and the FPU state the
// plug-ins were written for.
#pragma once

#include <cstdint>

namespace host {

class Panel;

// Windows starts every process with 53-bit precision, round to nearest, all
// exceptions masked; gauge arithmetic must round as it does there.
constexpr std::uint16_t kWindowsFpuControl = 0x027f;

class GaugeScope {
public:
    explicit GaugeScope(Panel& panel);
    ~GaugeScope();
    GaugeScope(const GaugeScope&) = delete;
    GaugeScope& operator=(const GaugeScope&) = delete;

    // The panel whose gauge code is running; a call from gauge code outside
    // any scope is a host fault and stops the program.
    static Panel& active();

private:
    Panel* previous_;
    std::uint16_t savedControl_;
};

}  // namespace host
