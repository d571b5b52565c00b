#include "host/drawing/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "host/reader/user_file.h"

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

// A new file beside `file` holding `bytes` with `mode`, to be renamed over it; throws naming `file`.
std::string temporaryBeside(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) cannotWrite(file, errno);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());  // ours: made above
        cannotWrite(file, error);
    }
    return temporary;
}

// A read lease on a file while it is replaced: whoever opens it to change it meanwhile waits in open() until the
// lease goes, and the lease says so. None is to be had while it is open for writing elsewhere: an edit may be
// under way. Where leases are not to be had at all (a file system without them, a file not the user's own), only
// the file's content tells.
class EditLease {
public:
    explicit EditLease(int fd) : fd_(fd) {
        // The kernel tells a lease's holder of a break with SIGIO, whose default ends the program; it is asked instead.
        static std::once_flag quiet;
        std::call_once(quiet, [] { std::signal(SIGIO, SIG_IGN); });
        held_ = ::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
        beingWritten_ = !held_ && errno == EAGAIN;
    }
    ~EditLease() {
        if (held_) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    }
    EditLease(const EditLease&) = delete;
    EditLease& operator=(const EditLease&) = delete;
    bool beingWritten() const { return beingWritten_; }
    bool unbroken() const { return !held_ || ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }

private:
    int fd_;
    bool held_ = false;
    bool beingWritten_ = false;
};

void renameOver(const std::string& temporary, const std::filesystem::path& file) {
    if (::rename(temporary.c_str(), file.c_str()) == 0) return;
    const int error = errno;
    ::unlink(temporary.c_str());
    cannotWrite(file, error);
}

}  // namespace

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) cannotWrite(file, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(file, bytes);
    renameOver(temporaryBeside(file, bytes, exists ? existing.st_mode & 07777 : 0666 & ~currentUmask()), file);
}

void replaceKeptFile(const std::filesystem::path& file, std::string_view bytes, std::string_view expected) {
    constexpr std::uint64_t kMostPutBack = 64 << 20;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (error) throw FileChanged(file.string() + " is no longer there");
    const FileDescriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat was {};
    if (old.get() < 0 || ::fstat(old.get(), &was) != 0) cannotWrite(file, errno);
    if (!S_ISREG(was.st_mode)) throw FileChanged(file.string() + " is no longer a file");
    const std::string temporary = temporaryBeside(target, bytes, was.st_mode & 07777);

    const EditLease lease(old.get());
    // As read, and (while leased) nobody has begun to open it to change it.
    const auto untouched = [&] {
        try {
            return readDescriptor(old.get(), file, "file", expected.size()) == expected && lease.unbroken();
        } catch (const UnreadableFile&) {
            return false;
        }
    };
    if (lease.beingWritten() || !untouched()) {
        ::unlink(temporary.c_str());
        throw FileChanged(file.string() + (lease.beingWritten() ? " is open for writing in another program"
                                                                 : " changed on disk since it was read"));
    }
    // Exchanged rather than renamed where the file system can, so that should the old file change between the
    // look above and the exchange, it goes back in place of ours, with any edit still being written to it.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        if (untouched()) {
            ::unlink(temporary.c_str());  // the old file
            return;
        }
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        ::unlink(temporary.c_str());  // ours
    } else {
        renameOver(temporary, target);
        if (untouched()) return;
        try {
            writeFile(target, readDescriptor(old.get(), file, "file", kMostPutBack));
        } catch (const UnreadableFile&) {
            throw FileChanged(file.string() + " changed on disk while it was saved, too much to put back");
        }
    }
    throw FileChanged(file.string() + " changed on disk while it was saved");
}

}  // namespace host
