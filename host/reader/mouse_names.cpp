#include "host/reader/mouse_names.h"

namespace host {

std::string cursorName(std::int32_t cursor) {
    switch (cursor) {
        case -1: return "none";      // every entry that is not a clickable area
        case 1: return "increment";  // an increment half, the upper or right member of a pair, a transponder knob
        case 2: return "decrement";  // a decrement half, the lower or left member of a pair
        case 5: return "switch";     // the one area of a switch or lever
        default: return "cursor " + std::to_string(cursor);
    }
}

std::vector<std::string> mouseFlagNames(std::uint32_t flags) {
    std::vector<std::string> names;
    for (int bit = 31; bit >= 0; --bit)
        if ((flags >> bit & 1) != 0) names.push_back("bit " + std::to_string(bit));
    return names;
}

}  // namespace host
