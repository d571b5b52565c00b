/*
 * Finds gauge libraries by name in an ordered list of folders and reads a library's gauge name and
 * face size from its file. The LibrarySearch constructor fixes the folder list once, and find,
 * libraries and notFound all work from it, looking at the disk anew on each call. Matching ignores
 * case through fileNamed, and libraries goes back through find so that the list and a lookup agree
 * on which file a name means.
 */
#include "host/panel/library_search.h"

#include <algorithm>

#include "host/drawing/bitmap.h"
#include "host/reader/gauge_records.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtensions[] = {".gau", ".dll"};  // in the order they are tried

// Looks at the extension alone, so a folder named like a library passes too; libraries() drops it
// later when find() skips folders.
bool isLibrary(const fs::path& file) {
    return std::ranges::any_of(kExtensions,
                               [&](std::string_view e) { return sameNoCase(file.extension().string(), e); });
}

}  // namespace

fs::path panelFolder(const fs::path& config) { return config.has_parent_path() ? config.parent_path() : fs::path("."); }

std::string shownFolder(const fs::path& folder) {
    const std::string text = folder.string();
    return text.ends_with('/') ? text : text + "/";
}

// A name that is empty, a dot name or holds a separator would not name an entry of this folder, so
// it is refused before the disk is touched.
std::optional<fs::path> fileNamed(const fs::path& folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return std::nullopt;
    // Anything but a folder is found, so that reading it says what it is (a named pipe, say) rather than
    // that it is not there.
    std::error_code error;
    const auto notFolder = [](const fs::file_status& status) {
        return fs::exists(status) && !fs::is_directory(status);
    };
    if (notFolder(fs::status(folder / name, error))) return folder / name;
    std::optional<fs::path> found;
    // With the error code given, a folder that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path candidate = entry.path();
        // Keeping the smallest path makes the choice independent of the order the system lists
        // entries in: for "asi.gau", "ASI.gau" wins over "Asi.gau".
        if (sameNoCase(candidate.filename().string(), name) && notFolder(entry.status(error)) &&
            (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

LibrarySearch::LibrarySearch(const fs::path& config, std::span<const fs::path> gaugesFolders) {
    // A configuration made by the workbench (the sample panel) lies in no folder: only the folders given count.
    std::error_code error;
    const fs::path panel = panelFolder(config);
    std::vector<fs::path> candidates;
    if (fs::is_regular_file(config, error) || config.has_parent_path()) candidates = {panel, panel / "gauges"};
    candidates.insert(candidates.end(), gaugesFolders.begin(), gaugesFolders.end());
    for (const fs::path& folder : candidates) {
        // Missing folders are dropped here, and a repeated path keeps its first, higher-ranking
        // place. Paths are compared as written.
        if (fs::is_directory(folder, error) && std::ranges::find(folders_, folder) == folders_.end())
            folders_.push_back(folder);
    }
}

std::optional<fs::path> LibrarySearch::find(std::string_view library) const {
    for (const fs::path& folder : folders_)
        for (const std::string_view extension : kExtensions)
            if (auto file = fileNamed(folder, std::string(library) + std::string(extension))) return file;
    return std::nullopt;
}

std::vector<fs::path> LibrarySearch::libraries() const {
    std::vector<std::string> names;
    for (const fs::path& folder : folders_) {
        std::error_code error;
        std::vector<std::string> inFolder;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (isLibrary(entry.path())) inFolder.push_back(entry.path().stem().string());
        // Sorting is per folder, which keeps names from earlier folders ahead of those from later
        // ones.
        std::ranges::sort(inFolder);
        // A name in two folders, in whatever case, is one library: the one found first.
        for (std::string& name : inFolder)
            if (std::ranges::none_of(names, [&](const std::string& n) { return sameNoCase(n, name); }))
                names.push_back(std::move(name));
    }
    std::vector<fs::path> files;
    // The name is looked up again because the entry that supplied it may not be the one find()
    // picks, as when a .gau and a .dll share a name.
    for (const std::string& name : names)
        if (auto file = find(name)) files.push_back(std::move(*file));
    return files;
}

std::string LibrarySearch::notFound(std::string_view library) const {
    std::vector<std::string> known;
    std::string where;
    for (const fs::path& folder : folders_) where += (where.empty() ? "" : ", ") + shownFolder(folder);
    for (const fs::path& file : libraries()) known.push_back(file.stem().string());
    return printable(library) + ": no such library in " + where + didYouMean(library, known);
}

LibraryHeader readLibraryHeader(const fs::path& file) {
    const PeFile pe = PeFile::read(file);
    const ModuleView view(pe);
    const GaugeRecords records = readGaugeRecords(view);
    // Errors have to be ruled out before front() below, which needs at least one element.
    if (const Finding* error = records.firstError()) throw LoadError(error->rejection(pe.name()));
    // The bitmap of the first element is loaded only for its width and height.
    const Image face = loadBitmap(pe, records.elements.front().record.u32("bitmapId"));
    return {records.name, {face.width, face.height}};
}

}  // namespace host
