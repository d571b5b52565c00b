// The workbench's stand-in for the simulator: it answers the key events the
// gauges send by changing the host variables they show, and lets time pass.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/runner/loaded_gauge.h"

namespace host {

// The host keeps the NAV2 course here (its own choice: no gauge shows it).
constexpr std::uint32_t kNav2CourseToken = 28;
// Token 1 counts the host's ticks, this many to a simulated second.
constexpr int kTicksPerSecond = 18;

struct VariableChange {
    std::uint32_t token;
    double before;
    double after;
};

class Simulation {
public:
    // Answers the gauge's key events from now on; the gauge must outlive it.
    explicit Simulation(LoadedGauge& gauge);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    void answer(std::uint32_t keyEvent, std::uint32_t value);
    // One tick of simulated time: token 1 counts one up, moving cowl flaps move.
    void tick();

    // Every variable an answer changed, in order.
    std::vector<VariableChange> changes;

private:
    void change(std::uint32_t token, double value);

    LoadedGauge& gauge_;
    std::optional<double> cowlFlapTarget_;
};

}  // namespace host
