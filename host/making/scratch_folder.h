// A folder of a run's own under the temporary directory, made under a name no
// one else can have taken first (mkdtemp) and removed with everything in it
// when the object goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace host::making {

class ScratchFolder {
public:
    // "panelhost-build" makes /tmp/panelhost-build-XXXXXX; throws std::runtime_error when it cannot.
    explicit ScratchFolder(std::string_view prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace host::making
