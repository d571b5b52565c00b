// The commands of panelhost, each in a file of its own. A command takes the
// words after its name and returns the exit status; it throws UsageError for
// wrong arguments (status 2) and other errors for a failing run (status 1).
#pragma once

#include <span>

namespace host::commands {

int info(std::span<char*> args);
int lint(std::span<char*> args);
int render(std::span<char*> args);
int click(std::span<char*> args);
int preview(std::span<char*> args);
int config(std::span<char*> args);
int bench(std::span<char*> args);

}  // namespace host::commands
