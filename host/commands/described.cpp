/*
 * Builds a gauge description into a temporary folder kept for this process, and checks one without
 * building it. builtDescription hands the folder to buildDescription and turns a returned error
 * text into an exception. lintDescription goes the other way: it reads the description, then its
 * art, and turns the first standard exception into a single finding, so an empty list means both
 * were read.
 */
#include "host/commands/described.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "host/commands/describe/art.h"
#include "host/commands/describe/description.h"
#include "host/commands/describe/gauge_build.h"

namespace host::commands {

namespace fs = std::filesystem;

namespace {

struct RunFolder {
    // The process id in the name keeps two hosts running at once out of each other's folder.
    fs::path path = fs::temp_directory_path() / ("panelhost-described-" + std::to_string(getpid()));
    ~RunFolder() {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code error;
        fs::remove_all(path, error);
    }
};

// A mistake about the file as a whole; a message that names the file already is not given it twice.
Finding wholeFile(const std::string& file, std::string message) {
    // The 2 covers the colon and space: for file "a.toml", "a.toml: no size" becomes "no size".
    if (message.starts_with(file + ": ")) message.erase(0, file.size() + 2);
    return {Severity::Error, "description", "", 0, "", message};
}

}  // namespace

fs::path descriptionFolder() {
    // Made on the first call and shared by later ones; its destructor removes the folder at normal
    // process exit, so built gauges must not be needed after that.
    static const RunFolder folder;
    return folder.path;
}

fs::path builtDescription(const fs::path& description) {
    const describe::BuildResult built = describe::buildDescription(description, descriptionFolder());
    if (!built.error.empty()) throw std::runtime_error(built.error);
    return built.gauge;
}

std::vector<Finding> lintDescription(const std::string& file) {
    try {
        const describe::Description description = describe::readDescription(file);
        describe::readArt(description);
        return {};
    } catch (const describe::DescriptionError& error) {
        // A line of 0 or less means the mistake has no place in the file, so it is reported
        // against the whole file.
        if (error.line > 0)
            return {{Severity::Error, "description", "", 0, "", error.problem, error.line}};
        return {wholeFile(file, error.what())};
    } catch (const std::exception& error) {
        return {wholeFile(file, error.what())};
    }
}

}  // namespace host::commands
