/*
 * Builds a description into a plug-in, or checks its text and then its pictures without building.
 * A failed build is thrown, while a mistake found by the check is returned as a finding, so an
 * empty list means none was found.
 */
#include "host/making/built_description.h"

#include <stdexcept>
#include <string>

#include "host/making/art.h"
#include "host/making/description/description.h"
#include "host/making/gauge_build.h"
#include "host/making/scratch_folder.h"

namespace host::making {

namespace fs = std::filesystem;

namespace {

// A mistake about the file as a whole; a message that names the file already is not given it twice.
Finding wholeFile(const std::string& file, std::string message) {
    if (message.starts_with(file + ": ")) message.erase(0, file.size() + 2);
    return {Severity::Error, "description", "", 0, "", message};
}

}  // namespace

fs::path descriptionFolder() {
    // Being static, the folder is shared by all builds of the run and destroyed at exit.
    static const ScratchFolder folder("panelhost-described");
    return folder.path();
}

fs::path builtDescription(const fs::path& description) {
    const BuildResult built = buildDescription(description, descriptionFolder());
    if (!built.error.empty()) throw std::runtime_error(built.error);
    return built.gauge;
}

std::vector<Finding> lintDescription(const std::string& file) {
    try {
        const Description description = readDescription(file);
        readArt(description);
        return {};
    } catch (const DescriptionError& error) {
        if (error.line > 0)
            return {{Severity::Error, "description", "", 0, "", error.problem, error.line}};
        return {wholeFile(file, error.what())};
    } catch (const std::exception& error) {
        return {wholeFile(file, error.what())};
    }
}

}  // namespace host::making
