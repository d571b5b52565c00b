// Files the workbench writes, written whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

// Writes `bytes` to `file` so that a failure leaves whatever was there untouched:
// into a temporary file beside it, renamed over it once complete (and removed
// when anything fails, a file-size limit included: the program ignores SIGXFSZ).
// A path that is not a regular file (a device such as /dev/stdout, a pipe) is
// written in place and never replaced or removed; a pipe nothing reads is an
// error, not a wait. Throws std::runtime_error naming the path as given and why,
// in one line.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace host
