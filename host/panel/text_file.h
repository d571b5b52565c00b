// The small text files a user names (panel configurations, scenarios,
// descriptions), read whole, with one line naming the path when they cannot be.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/reader/user_file.h"

namespace host {

// Throws Error("<path>: ...") for anything but a file of at most 1 MiB (see readUserFile).
template <typename Error>
std::string readTextFile(const std::filesystem::path& file, std::string_view kind) {
    constexpr std::uint64_t kMaxSize = 1 << 20;
    try {
        return readUserFile(file, kind, kMaxSize);
    } catch (const UnreadableFile& unreadable) {
        throw Error(unreadable.what());
    }
}

}  // namespace host
