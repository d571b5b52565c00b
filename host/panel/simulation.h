// The workbench's stand-in for the simulator: it answers the key events the
// gauges send by changing the panel's variables (the catalogue says how), and
// lets time pass.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/panel/catalogue.h"
#include "host/runner/variables.h"

namespace host {

struct VariableChange {
    std::uint32_t token;
    double before;
    double after;
};

class Simulation {
public:
    explicit Simulation(Variables& variables) : variables_(variables) {}

    // The tokens the panel's gauges read: a master switch counts only where the panel has it.
    void setTokensOnPanel(std::set<std::uint32_t> tokens) { onPanel_ = std::move(tokens); }

    // Answers a key event; what it changed goes to `changes`, why it did
    // nothing to `notes`. The value sent with the event does not matter here.
    void answer(std::uint32_t keyEvent);
    // One tick of simulated time: the clock counts one up, moving cowl flaps move.
    void tick();
    // Back to the start: every variable 0, nothing moving.
    void reset();

    std::vector<VariableChange> changes;
    std::vector<std::string> notes;

private:
    bool powered(Power power) const;
    void change(std::uint32_t token, double value);

    Variables& variables_;
    std::set<std::uint32_t> onPanel_;
    std::optional<double> cowlFlapTarget_;
};

}  // namespace host
