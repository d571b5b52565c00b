// Files the workbench writes appear whole or not at all: a failed write leaves
// the old file (or device) exactly as it was and no stray file behind.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/drawing/output_file.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OutputFile : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("output-file-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One line naming the path, from a write that must fail.
    std::string failure(const fs::path& file, std::string_view bytes) {
        try {
            host::writeFile(file, bytes);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "(no failure)";
    }

    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename());
        return found;
    }

    fs::path dir;
};

TEST_F(OutputFile, ReplacesAFileWholeAndKeepsItsMode) {
    const fs::path file = dir / "panel.cfg";
    host::writeFile(file, "old");
    chmod(file.c_str(), 0640);
    host::writeFile(file, "new contents");
    EXPECT_EQ(readText(file), "new contents");
    struct stat after {};
    stat(file.c_str(), &after);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), std::vector<fs::path>{"panel.cfg"});
}

TEST_F(OutputFile, AWriteThatFailsHalfwayLeavesTheOldFile) {
    const fs::path file = dir / "picture.png";
    host::writeFile(file, "the old picture");
    // A file size limit makes the new file's write fail part of the way through.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string message = failure(file, std::string(5000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(message, file.string() + ": cannot write: File too large");
    EXPECT_EQ(readText(file), "the old picture");
    EXPECT_EQ(entries(), std::vector<fs::path>{"picture.png"});
}

TEST_F(OutputFile, ADeviceIsWrittenInPlaceAndNeverReplaced) {
    EXPECT_EQ(failure("/dev/full", "bytes"), "/dev/full: cannot write: No space left on device");
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    host::writeFile("/dev/null", "bytes");
}

TEST_F(OutputFile, APipeThatNothingReadsIsRefusedAtOnce) {
    const fs::path pipe = dir / "picture.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(failure(pipe, "bytes"), pipe.string() + ": cannot write: a pipe that nothing reads");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(OutputFile, APathThatCannotBeWrittenSaysWhy) {
    EXPECT_EQ(failure(dir / "missing" / "x.png", "x"), (dir / "missing" / "x.png").string() +
                                                           ": cannot write: No such file or directory");
    EXPECT_EQ(failure(dir, "x"), dir.string() + ": cannot write: Is a directory");
    EXPECT_TRUE(entries().empty());
}

}  // namespace
