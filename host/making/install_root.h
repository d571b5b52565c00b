// Where the bundle this panelhost belongs to lies: the program is
// <root>/libexec/panelhost, with the live page in <root>/share/panelhost/page
// and the gauge kit in <root>/kit.
#pragma once

#include <filesystem>

namespace host::making {

std::filesystem::path installRoot();

}  // namespace host::making
