/*
 * Decides whether a name can serve as a gauge's. The answer is a message for the user: empty when
 * the name will do, otherwise one line that quotes the name through printable() and gives the
 * reason.
 */
#include "host/making/gauge_name.h"

#include <algorithm>
#include <iterator>

#include "host/reader/text.h"

namespace host::making {
namespace {

// Windows keeps these names for devices whatever the extension: aux.gau could
// not be installed there.
constexpr std::string_view kDeviceNames[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                             "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                             "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

}  // namespace

std::string gaugeNameProblem(std::string_view name) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const std::string shown = "'" + printable(name) + "' is not a gauge name: ";
    // The empty name needs its own test, since all_of holds for an empty range.
    if (name.empty() || !std::ranges::all_of(name, allowed)) return shown + "use letters, digits and underscores";
    // Compared in lower case, so AUX and Aux are refused like aux.
    if (std::ranges::find(kDeviceNames, lowered(name)) != std::end(kDeviceNames))
        return shown + "Windows keeps it for a device, so " + std::string(name) + ".gau could not be installed";
    return {};
}

}  // namespace host::making
