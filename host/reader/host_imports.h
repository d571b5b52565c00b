// The imports a gauge may have: the Windows functions the host stands in for.
// A module that imports anything else does not load here.
#pragma once

#include <optional>
#include <string_view>

namespace host {

enum class HostImport { LoadLibraryA, GetProcAddress, FreeLibrary, PlaySoundA, Fmod };

// Which of them DLL!function is; DLL names compare without regard to case, as Windows compares them.
std::optional<HostImport> hostImport(std::string_view dll, std::string_view function);

}  // namespace host
