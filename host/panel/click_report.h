// What a click did, for people and for tools: the area hit, the key events
// and sounds, the simulation's answer, and what each element now shows.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel/panel.h"

namespace host {

// A click and its consequences, one line each, names beside ids.
std::string describeClick(const ClickResult& click);
nlohmann::ordered_json clickJson(const ClickResult& click);

// What each element with a picture showed at the last tick, in tree order:
// "frame 1", "value 1500", "x 0, y 3"; empty for static images.
std::vector<std::string> shownStates(const PlacedGauge& gauge);
// One line for each element whose shown state differs between the two.
std::string describeShownChanges(const PlacedGauge& gauge, const std::vector<std::string>& before,
                                 const std::vector<std::string>& after);

}  // namespace host
