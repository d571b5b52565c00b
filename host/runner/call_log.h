// Every call a gauge makes into the host, in order: panel services and the
// platform stand-ins alike, so tests can assert what was called with what.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A gauge pointer as the 32-bit address the log records.
inline std::uint32_t address(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

struct HostCall {
    std::string function;             // "sendKeyEvent", "variableRefresh", "LoadLibraryA", "PlaySoundA", ...
    std::vector<std::uint32_t> args;  // 32-bit arguments, pointers as addresses
    std::string text;                 // the string argument, where the function takes one
    std::uint32_t result = 0;

    bool operator==(const HostCall&) const = default;
};

using CallLog = std::vector<HostCall>;

}  // namespace host
