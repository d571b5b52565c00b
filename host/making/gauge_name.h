// What a gauge may be called: the name is its file's, its build target's and
// the one panel.cfg lines give, so it keeps to what all of them take.
#pragma once

#include <string>
#include <string_view>

namespace host::making {

// Why `name` cannot name a gauge ("'oil-temp' is not a gauge name: ..."), or empty when it can.
std::string gaugeNameProblem(std::string_view name);

}  // namespace host::making
