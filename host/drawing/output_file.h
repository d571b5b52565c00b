// Files the workbench writes, written whole or not at all.
#pragma once

#include <filesystem>
#include <stdexcept>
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

// Saving refused: the file no longer holds what it held when it was read.
struct FileChanged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Replaces a file the user keeps (panel.cfg), which still holds `expected`,
// with `bytes`, whole or not at all: through a link, the file it leads to is
// replaced, from a new file beside it. The file is compared with `expected`
// just before the new one takes its place and the old one once more after;
// an edit from outside in between is put back and nothing is lost. Throws
// FileChanged, or std::runtime_error when it cannot be written.
void replaceKeptFile(const std::filesystem::path& file, std::string_view bytes, std::string_view expected);

}  // namespace host
