// Libraries found as the simulator finds them: a name from a gaugeNN= line is
// looked for in the panel folder (the one holding panel.cfg), then in gauges/
// beside panel.cfg, then in each gauges folder given, in order, as <name>.gau
// or <name>.dll with the case of neither mattering, as on Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The folder holding a configuration file ("." for a bare name), and a folder as messages name it ("panel/").
std::filesystem::path panelFolder(const std::filesystem::path& config);
std::string shownFolder(const std::filesystem::path& folder);

// A file in a folder by its name in any case: an exact match first, then the
// first by name. A name with a path in it is in no folder. Whatever is not a
// folder counts, so that reading it says what it is.
std::optional<std::filesystem::path> fileNamed(const std::filesystem::path& folder, std::string_view name);

class LibrarySearch {
public:
    // The folders for the configuration file `config`, those that exist, in the order they are searched;
    // for a configuration that is no file in a folder (the sample panel), the folders given alone.
    LibrarySearch(const std::filesystem::path& config, std::span<const std::filesystem::path> gaugesFolders);

    const std::vector<std::filesystem::path>& folders() const { return folders_; }
    std::optional<std::filesystem::path> find(std::string_view library) const;
    // Every library the folders hold, each name once (the file find() finds for it), in the order searched
    // and by name in each folder.
    std::vector<std::filesystem::path> libraries() const;
    // "vorn_asl: no such library in panel/, panel/gauges/, dist/gauges/ (did you mean vorn_ASI?)"
    std::string notFound(std::string_view library) const;

private:
    std::vector<std::filesystem::path> folders_;
};

// What a panel needs of a library before running it, read from the file alone.
struct FaceSize {
    int width = 0, height = 0;

    bool operator==(const FaceSize&) const = default;
};

struct LibraryHeader {
    std::string gauge;  // the gauge it holds, as its header names it
    FaceSize face;      // its root element's bitmap
};

// Throws LoadError naming the file when it cannot be read as a gauge.
LibraryHeader readLibraryHeader(const std::filesystem::path& file);

}  // namespace host
