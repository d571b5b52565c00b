// Loads a 32-bit Windows DLL (a shipped .gau) into this process: maps it, relocates it, binds its imports to the
// host's stand-ins and indexes its exports and resources. The entry point is left for the caller to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// One line naming the file, what is wrong and where.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Import {
    std::string dll;  // as written in the file
    std::string function;
};

struct Resource {
    uint32_t type;
    uint32_t id;
    uint32_t language;
    std::span<const uint8_t> data;  // inside the mapped image
};

// Returns the host's stand-in for an import, or nullptr when there is none.
using ImportResolver = std::function<void*(std::string_view dll, std::string_view function)>;

class PeImage {
public:
    static std::unique_ptr<PeImage> load(const std::filesystem::path& file, const ImportResolver& resolve);
    ~PeImage();
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    uint32_t base() const;
    uint32_t preferredBase() const;
    uint32_t imageSize() const;
    void* entryPoint() const;                         // nullptr when the image has none
    void* exportByName(std::string_view name) const;  // nullptr when absent; forwarded exports count as absent
    std::vector<std::string> exportNames() const;
    const std::vector<Import>& imports() const;
    std::vector<Resource> resources() const;  // numbered entries only; named ones are skipped
    const Resource* findResource(uint32_t type, uint32_t id, uint32_t language) const;  // nullptr when absent
    bool contains(const void* address, size_t length) const;  // the whole range lies inside the image
    const std::filesystem::path& path() const;

private:
    PeImage(std::filesystem::path file, uint32_t preferredBase, uint32_t imageSize, uint32_t entryRva);
    uint8_t* at(uint32_t rva) const;

    std::filesystem::path path_;
    uint8_t* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    uint32_t preferredBase_;
    uint32_t imageSize_;
    uint32_t entryRva_;
    std::vector<Import> imports_;
    std::vector<std::pair<std::string, uint32_t>> exports_;  // name, RVA
    std::vector<Resource> resources_;
};

}  // namespace host
