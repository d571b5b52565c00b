#include "host/drawing/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host {
namespace {

[[noreturn]] void cannotWrite(const std::filesystem::path& file, int error) {
    throw std::runtime_error(file.string() + ": cannot write: " + std::strerror(error));
}

// Returns 0, or the errno of the first failure.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

// A pipe with no reader would hold open() forever: it is opened without waiting
// (no reader: ENXIO, said as such), then written as any file.
void writeInPlace(const std::filesystem::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO) throw std::runtime_error(file.string() + ": cannot write: a pipe that nothing reads");
        cannotWrite(file, errno);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int error = writeAll(fd, bytes);
    ::close(fd);
    if (error != 0) cannotWrite(file, error);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) cannotWrite(file, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(file, bytes);

    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) cannotWrite(file, errno);
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~currentUmask();
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());  // ours: made above
        cannotWrite(file, error);
    }
}

}  // namespace host
