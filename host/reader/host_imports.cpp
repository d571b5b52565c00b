/*
 * Looks up a DLL and function pair in a fixed table and returns its enum value, or nothing when
 * the table lacks it.
 */
#include "host/reader/host_imports.h"

#include <algorithm>

namespace host {
namespace {

struct Named {
    std::string_view dll, function;
    HostImport import;
};

constexpr Named kHostImports[] = {
    {"KERNEL32.dll", "LoadLibraryA", HostImport::LoadLibraryA},
    {"KERNEL32.dll", "GetProcAddress", HostImport::GetProcAddress},
    {"KERNEL32.dll", "FreeLibrary", HostImport::FreeLibrary},
    {"WINMM.dll", "PlaySoundA", HostImport::PlaySoundA},
    {"msvcrt.dll", "fmod", HostImport::Fmod},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameDll(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lower, lower);
}

}  // namespace

// Only the DLL name ignores case: winmm.DLL with PlaySoundA is found, with playsounda it is not.
std::optional<HostImport> hostImport(std::string_view dll, std::string_view function) {
    for (const Named& named : kHostImports)
        if (sameDll(named.dll, dll) && named.function == function) return named.import;
    return std::nullopt;
}

}  // namespace host
