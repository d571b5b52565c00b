/*
 * Ties the life of a directory on disk to that of a C++ object.
 */
#include "host/making/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace host::making {

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder to build in");
    // mkdtemp has overwritten the six X's in place, so pattern now holds the real name.
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace host::making
