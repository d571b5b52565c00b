// A gauge stopped by what its code did: a fault, a hang, a bad record or a bad
// pointer handed to the host, or its runner ending. One line, naming the gauge:
// "vorn_ASI.gau: needle update callback at image+0x1234 faulted (...)".
#pragma once

#include <stdexcept>

namespace host {

struct GaugeFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host
