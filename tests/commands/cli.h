// Running the panelhost program itself, as a user does, in a scratch folder of each test's own.
#pragma once

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/drawing/image.h"
#include "support.h"

namespace test {

namespace fs = std::filesystem;

inline std::string shellWord(const fs::path& path) { return "'" + path.string() + "'"; }
inline const std::string kGauges = GAUGE_DIR;
inline const std::string kDist = fs::path(GAUGE_DIR).parent_path().string();  // holds gauges/

inline std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline host::Image readPng(const fs::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, file.c_str()) == 0) return {};
    png.format = PNG_FORMAT_RGBA;
    host::Image image(int(png.width), int(png.height));
    png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
    return image;
}

class Cli : public testing::Test {
protected:
    struct Run {
        int status;
        std::string out, err;
    };

    // Runs panelhost in this test's own scratch directory, its output and errors into out.txt and err.txt
    // unless `redirections` (shell redirections) say otherwise.
    Run run(const std::string& arguments, const std::string& redirections = ">out.txt 2>err.txt") {
        const std::string command = "cd " + shellWord(dir) + " && " + PANELHOST_EMULATOR + " " + shellWord(PANELHOST) +
                                    " " + arguments + " " + redirections;
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir / "out.txt"), readText(dir / "err.txt")};
    }

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("panelhost-cli-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

inline std::string gauge(const std::string& name) { return shellWord(test::gaugePath(name)); }

}  // namespace test
