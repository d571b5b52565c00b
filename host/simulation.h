// The workbench's stand-in for the simulator: it answers the key events the
// gauges send by changing the host variables they show, and lets time pass.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/panel.h"

namespace host {

// The host keeps the NAV2 course here (its own choice: no gauge shows it).
constexpr std::uint32_t kNav2CourseToken = 28;
// Token 1 counts at this rate; one count is one workbench frame.
constexpr int kCountsPerSecond = 18;

struct VariableChange {
    std::uint32_t token;
    double before;
    double after;
};

class Simulation {
public:
    // Answers the panel's key events from now on; the panel must outlive it.
    explicit Simulation(Panel& panel);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    void answer(std::uint32_t keyEvent, std::uint32_t value);
    // One count of simulated time: token 1 counts one up, moving cowl flaps move.
    void tick();

    // Every variable an answer changed, in order.
    std::vector<VariableChange> changes;

private:
    void change(std::uint32_t token, double value);

    Panel& panel_;
    std::optional<double> cowlFlapTarget_;
};

}  // namespace host
