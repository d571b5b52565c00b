// Files the workbench writes appear whole or not at all: a failed write leaves
// the old file (or device) exactly as it was and no stray file behind; a file
// an author keeps is saved through its link, and never over an edit from outside.
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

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

// A file an author keeps behind a link (panel.cfg leading to a shared folder): saved into the file it leads
// to, written beside it, the link left a link, the mode kept and nothing else left in either folder.
TEST_F(OutputFile, AKeptFileIsReplacedThroughItsLink) {
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "aircraft");
    const fs::path target = dir / "shared" / "panel.cfg", link = dir / "aircraft" / "panel.cfg";
    host::writeFile(target, "as read");
    chmod(target.c_str(), 0640);
    fs::create_symlink("../shared/panel.cfg", link);
    host::replaceKeptFile(link, "as edited", "as read");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(target), "as edited");
    struct stat after {};
    stat(target.c_str(), &after);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "aircraft"), {}), 1);
}

// A kept file that no longer holds what was read, or that another program has open to write, is not written
// over, and says so in one line.
TEST_F(OutputFile, AKeptFileChangedSinceItWasReadIsNotWrittenOver) {
    const fs::path file = dir / "panel.cfg";
    const struct {
        std::function<int()> change;  // a descriptor it holds open through the save, or -1
        std::string says;
    } cases[] = {
        {[&] { return host::writeFile(file, "edited outside"), -1; }, "panel.cfg changed on disk since it was read"},
        {[&] { return host::writeFile(file, "as read, and more"), -1; }, "panel.cfg changed on disk since it was read"},
        {[&] { return fs::remove(file), -1; }, "panel.cfg is no longer there"},
        {[&] { return open(file.c_str(), O_WRONLY | O_APPEND); }, "panel.cfg is open for writing in another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        host::writeFile(file, "as read");
        const int held = c.change();
        const std::string before = fs::exists(file) ? readText(file) : "";
        try {
            host::replaceKeptFile(file, "as edited", "as read");
            ADD_FAILURE() << "saved";
        } catch (const host::FileChanged& changed) {
            EXPECT_EQ(std::string(changed.what()), dir.string() + "/" + c.says);
        }
        if (held >= 0) close(held);
        EXPECT_EQ(fs::exists(file) ? readText(file) : "", before);
        EXPECT_LE(entries().size(), 1u);
    }
}

// An editor rewriting the file in place while it is saved: whichever comes first, its edit is what the file holds
// in the end, never lost under the saved one.
TEST_F(OutputFile, AnEditRacingASaveIsNeverLost) {
    const fs::path file = dir / "panel.cfg";
    const std::string outside = "edited outside, in place\n";
    int saved = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        host::writeFile(file, "as read\n");
        std::thread editor([&] {
            const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, outside.data(), outside.size()), ssize_t(outside.size()));
            close(fd);
        });
        try {
            host::replaceKeptFile(file, "as edited\n", "as read\n");
            ++saved;
        } catch (const host::FileChanged&) {
            ++refused;
        }
        editor.join();
        ASSERT_EQ(readText(file), outside) << "round " << round;
        ASSERT_EQ(entries(), std::vector<fs::path>{"panel.cfg"}) << "round " << round;
    }
    std::cout << "[ info ] " << saved << " saves went first, " << refused << " were refused\n";
}

}  // namespace
