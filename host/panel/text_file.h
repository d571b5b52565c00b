// The small text files a user names (panel configurations, scenarios), read
// whole, with one line naming the path when they cannot be.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace host {

// Throws Error("<path>: ...") for a folder, a missing file or one over 1 MiB.
template <typename Error>
std::string readTextFile(const std::filesystem::path& file, std::string_view kind) {
    constexpr std::size_t kMaxSize = 1 << 20;
    const std::string shown = file.string();
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        throw Error(shown + ": is a directory, not a " + std::string(kind));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(shown + ": cannot read: no such file");
    std::string text(kMaxSize + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    if (text.size() > kMaxSize) throw Error(shown + ": larger than a " + std::string(kind) + " can be (1 MiB)");
    return text;
}

}  // namespace host
