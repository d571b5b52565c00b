/*
 * Reads a whole regular file within a size limit, or throws an UnreadableFile that says why not.
 * readUserFile checks the path, opens it and hands the descriptor to readDescriptor, which checks
 * again on the open file before reading. System errors go through refuseError and wrong file types
 * through needRegular, so both give messages of the same shape.
 */
#include "host/reader/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

std::string whatItIs(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something other than a file";
}

// Whole multiples of 1048576 are shown in MiB, others exactly: 16777216 gives "16 MiB", 1000 gives
// "1000 bytes".
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1 << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// Callers pass errno straight in, before another call can change it. Only ENOENT and ENOTDIR set
// `missing`; ENXIO is what open() gives for a socket.
[[noreturn]] void refuseError(const std::filesystem::path& file, std::string_view kind, int error) {
    if (error == ENOENT || error == ENOTDIR) throw UnreadableFile(file, "cannot read: no such file", true);
    if (error == ENXIO) throw UnreadableFile(file, "cannot read: it is a socket, not a " + std::string(kind), false);
    std::string why = std::strerror(error);
    if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    throw UnreadableFile(file, "cannot read: " + why, false);
}

void needRegular(const std::filesystem::path& file, std::string_view kind, mode_t mode) {
    if (!S_ISREG(mode))
        throw UnreadableFile(file, "cannot read: it is " + whatItIs(mode) + ", not a " + std::string(kind), false);
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

std::string readUserFile(const std::filesystem::path& file, std::string_view kind, std::uint64_t limit) {
    // Looked at first so that no device is opened at all where one is plainly named; the descriptor's own
    // answer is the one that holds, whatever took the file's place meanwhile.
    struct stat named {};
    if (::stat(file.c_str(), &named) != 0) refuseError(file, kind, errno);
    needRegular(file, kind, named.st_mode);
    // O_NONBLOCK keeps the open from waiting for a writer if a named pipe has replaced the file
    // since stat(); O_NOCTTY keeps a terminal from becoming the controlling one.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) refuseError(file, kind, errno);
    return readDescriptor(fd.get(), file, kind, limit);
}

std::string readDescriptor(int fd, const std::filesystem::path& file, std::string_view kind, std::uint64_t limit) {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) refuseError(file, kind, errno);
    needRegular(file, kind, opened.st_mode);
    const std::string limitText = "larger than a " + std::string(kind) + " can be (" + sizeText(limit) + ")";
    if (std::uint64_t(opened.st_size) > limit)
        throw UnreadableFile(file, std::to_string(opened.st_size) + " bytes, " + limitText, false);
    // Read to its end, whatever it grew to meanwhile, but never past the limit.
    std::string bytes(std::size_t(opened.st_size), '\0');
    // pread takes its offset from `got`, so the descriptor's own position neither matters nor
    // moves.
    std::size_t got = 0;
    char more[16384];
    for (;;) {
        // The sized buffer is filled first, then growth arrives through `more`: a file of 10 bytes
        // that grew to 15 gives reads of 10, 5 and 0.
        const bool whole = got < bytes.size();
        const ssize_t read = whole ? ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got))
                                   : ::pread(fd, more, sizeof more, off_t(got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) refuseError(file, kind, errno);
        if (read == 0) break;
        if (!whole && got + std::size_t(read) > limit) throw UnreadableFile(file, limitText, false);
        if (!whole) bytes.append(more, std::size_t(read));
        got += std::size_t(read);
    }
    // Cuts off the unfilled zeros when the file shrank after fstat().
    bytes.resize(got);
    return bytes;
}

}  // namespace host
