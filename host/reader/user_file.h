// Reading a file a user names (a gauge file, a panel configuration, a scenario,
// a description, a picture), whole and without waiting: a named pipe, a device
// or a socket in its place is refused at once rather than read from, and what
// is checked is the very file that is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// An open descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// One line: "<file>: cannot read: it is a named pipe, not a scenario".
struct UnreadableFile : std::runtime_error {
    UnreadableFile(const std::filesystem::path& file, std::string problem, bool missing)
        : std::runtime_error(file.string() + ": " + problem), problem(std::move(problem)), missing(missing) {}

    std::string problem;  // the message without the file
    bool missing;         // there is no such file
};

// The bytes of `file`, a regular file of at most `limit` bytes; `kind` names
// what it should be in messages ("panel configuration"). Throws UnreadableFile.
std::string readUserFile(const std::filesystem::path& file, std::string_view kind, std::uint64_t limit);

// The whole of an open regular file from its start, read as readUserFile reads; `file` names it in messages.
std::string readDescriptor(int fd, const std::filesystem::path& file, std::string_view kind, std::uint64_t limit);

}  // namespace host
