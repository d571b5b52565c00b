// The plug-in's source for a description, written as this project writes its
// own second-generation gauges: the records as designated-initialiser data over
// the gauge runtime (instruments/runtime/), the runtime's own callbacks where
// they do the work, and a few short ones where the description asks for more.
// A description of a shipped gauge gives that gauge's records, names and
// callbacks, and so its very bytes.
#pragma once

#include <string>
#include <vector>

#include "host/making/description/description.h"

namespace host::making {

std::string gaugeSource(const Description& description);

// The description as the generated files name it: its file name where that is
// a gauge name and .toml, else "its description"; no other name goes into them.
std::string describedIn(const Description& description);

// What add_gauge() links besides the frame: the runtime and KERNEL32 for the
// sound library binding, WINMM for click sounds.
std::vector<std::string> gaugeLibraries(const Description& description);

}  // namespace host::making
