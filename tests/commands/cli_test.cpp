// The panelhost program: render, click, scenarios, previews, the sample
// configuration and lint as a user runs them, and one clear line with a
// non-zero exit status for bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "host/checks/checks.h"
#include "host/panel/panel_layout.h"
#include "host/panel/workbench.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string shellWord(const fs::path& path) { return "'" + path.string() + "'"; }
const std::string kGauges = GAUGE_DIR;
const std::string kDist = fs::path(GAUGE_DIR).parent_path().string();  // holds gauges/

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

host::Image readPng(const fs::path& file) {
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

    // Runs panelhost in this test's own scratch directory.
    Run run(const std::string& arguments) {
        const std::string command = "cd " + shellWord(dir) + " && " + PANELHOST_EMULATOR + " " + shellWord(PANELHOST) +
                                    " " + arguments + " >out.txt 2>err.txt";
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

std::string gauge(const std::string& name) { return shellWord(test::gaugePath(name)); }

TEST_F(Cli, RenderDrawsWhatTheWorkbenchShows) {
    const Run r = run("render " + gauge("vorn_RPM_1") + " --set 700=1500 -o rpm.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    host::Workbench bench(test::gaugePath("vorn_RPM_1"), {test::emptyDir()});
    bench.gauge.set(700, 1500);
    EXPECT_EQ(readPng(dir / "rpm.png"), bench.picture());  // the needle at the 1500 point (render_test)
}

TEST_F(Cli, ClickReportsTheKeyEventTheAnswerAndTheNewFrame) {
    const Run r = run("click " + gauge("qelt_bat_mstr") + " 40 60 -o after.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("area 3,2 73x128 (cursor 5), handler returned 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("key event 66241 (value 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("variable 364: 0 -> 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("element 1 (icon, bitmap 0x1100) shows frame 0 -> frame 1"), std::string::npos) << r.out;
    host::Workbench lever(test::gaugePath("qelt_bat_mstr"), {test::emptyDir()});
    lever.gauge.set(364, 1);
    EXPECT_EQ(readPng(dir / "after.png"), lever.picture());

    const Run miss = run("click " + gauge("qelt_bat_mstr") + " 1 1");
    EXPECT_EQ(miss.status, 0);
    EXPECT_EQ(miss.out, "click (1, 1): no clickable area\n");
}

TEST_F(Cli, ScenarioStepsRunInOrder) {
    std::ofstream(dir / "spring.json") << R"({
        "set": {"1": 0},
        "steps": [
            {"click": [40, 20]},
            {"render": "open.png"},
            {"advance": 1},
            {"render": "back.png"},
            {"set": {"0x16a": "0.5"}}
        ]})";
    const Run r = run("render " + gauge("vorn_cowl_flap_switch") + " --scenario spring.json -o last.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("key event 66243 (value 0)"), std::string::npos) << r.out;
    const host::Image open = readPng(dir / "open.png"), back = readPng(dir / "back.png");
    ASSERT_GT(open.width, 0);
    EXPECT_NE(open, back);  // the lever sprang back after one second
    EXPECT_EQ(back, readPng(dir / "last.png"));
}

TEST_F(Cli, BadInputGivesOneLineAndAFailingStatus) {
    std::ofstream(dir / "broken.json") << R"({"set": {"700": 1500},)";
    std::ofstream(dir / "badstep.json") << R"({"steps": [{"advance": 1}, {"jump": 2}]})";
    std::ofstream(dir / "badtoken.json") << R"({"set": {"rpm": 1500}})";
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::string rpm = gauge("vorn_RPM_1");
    const Case cases[] = {
        {"render " + rpm + " --set abc=1 -o x.png", 2, "'abc' is not a token"},
        {"render " + rpm + " --set 700 -o x.png", 2, "'700' is not TOKEN=VALUE"},
        {"render " + rpm + " --set 700=fast -o x.png", 2, "'fast' is not a value"},
        {"render " + rpm + " --ticks 0 -o x.png", 2, "--ticks must be 1 to 64800"},
        {"render " + rpm + " --bogus 1 -o x.png", 2, "render takes no option --bogus"},
        {"render " + rpm, 2, "render needs -o out.png"},
        {"render missing.gau -o x.png", 1, "missing.gau"},
        {"render " + rpm + " --scenario nosuch.json -o x.png", 1, "nosuch.json: cannot read the scenario file"},
        {"render " + rpm + " --scenario broken.json -o x.png", 1, "broken.json: parse error"},
        {"render " + rpm + " --scenario badstep.json -o x.png", 1, "badstep.json: step 2: unknown step \"jump\""},
        {"render " + rpm + " --scenario badtoken.json -o x.png", 1, "badtoken.json: 'rpm' is not a token"},
        {"click " + rpm + " one 2", 2, "X must be a whole number"},
        {"click " + rpm + " 1", 2, "usage: panelhost click"},
        {"preview nowhere -o previews", 1, "nowhere/gauges: no such directory"},
        {"bench nowhere", 1, "nowhere/gauges: no such directory"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("panelhost")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

TEST_F(Cli, EveryCommandHasHelp) {
    for (const char* command : {"info", "lint", "render", "click", "preview", "config", "bench"}) {
        const Run r = run(std::string(command) + " --help");
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_TRUE(r.out.starts_with(std::string("usage: panelhost ") + command)) << r.out;
    }
    const Run all = run("--help");
    EXPECT_EQ(all.status, 0);
    for (const char* command : {"info", "lint", "render", "click", "preview", "config", "bench"})
        EXPECT_NE(all.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

TEST_F(Cli, LintPrintsOneLinePerFindingThenASummary) {
    const std::string fixtures = FIXTURE_DIR;
    const std::string frame = fixtures + "/lint_missing_frame.gau", offFace = fixtures + "/lint_lever_off_face.gau";
    const std::string frameLine = frame + ": error: icon at 0x10002240 (bitmapId): bitmap 0x1102 (frame 2 of 3, "
                                          "bitmapId + 2) is not among the module's bitmaps [bitmaps]\n";
    const std::string offFaceLine = offFace + ": warning: icon at 0x10002240 (posX): the position (80, 1) lies off "
                                              "the face, 80 x 135 [placement]\n";
    const std::string shipped = std::to_string(std::distance(fs::directory_iterator(kGauges), {}));
    fs::create_directory(dir / "empty");
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"lint " + shellWord(kGauges), 0, shipped + " files checked: 0 errors, 0 warnings\n"},
        {"lint --strict " + shellWord(kGauges), 0, shipped + " files checked: 0 errors, 0 warnings\n"},
        {"lint " + frame, 1, frameLine + "1 file checked: 1 error, 0 warnings\n"},
        {"lint " + offFace, 0, offFaceLine + "1 file checked: 0 errors, 1 warning\n"},
        {"lint --strict " + offFace, 1, offFaceLine + "1 file checked: 0 errors, 1 warning\n"},
        {"lint nosuch.gau " + offFace, 1,
         "nosuch.gau: error: cannot read: no such file [read]\n" + offFaceLine +
             "2 files checked: 1 error, 1 warning\n"},
        {"lint empty", 1, "empty: error: a directory with no .gau files [read]\n1 file checked: 1 error, 0 warnings\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    for (const char* arguments : {"lint", "lint --json", "lint --bogus x.gau"}) {
        const Run r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_TRUE(r.err.starts_with("panelhost lint: ")) << r.err;
    }
}

TEST_F(Cli, LintJsonHoldsTheChecksAndEveryFinding) {
    const std::string fixtures = FIXTURE_DIR;
    const Run r = run("lint --json " + fixtures + "/lint_missing_frame.gau " + fixtures + "/lint_lever_off_face.gau");
    EXPECT_EQ(r.status, 1);
    const auto report = nlohmann::json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& check : report["checks"]) names.push_back(check["name"]);
    std::vector<std::string> table;
    for (const host::Check& check : host::checks()) table.emplace_back(check.name);
    EXPECT_EQ(names, table);
    EXPECT_EQ(report["files"][0]["file"], fixtures + "/lint_missing_frame.gau");
    EXPECT_EQ(report["files"][0]["findings"][0],
              nlohmann::json({{"severity", "error"},
                              {"check", "bitmaps"},
                              {"record", "icon"},
                              {"address", "0x10002240"},
                              {"field", "bitmapId"},
                              {"message",
                               "bitmap 0x1102 (frame 2 of 3, bitmapId + 2) is not among the module's bitmaps"}}));
    EXPECT_EQ(report["files"][1]["findings"][0]["check"], "placement");
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 1);
}

TEST_F(Cli, LintHelpListsEveryCheck) {
    const Run r = run("lint --help");
    EXPECT_EQ(r.status, 0);
    for (const host::Check& check : host::checks())
        EXPECT_NE(r.out.find("\n  " + std::string(check.name) + " "), std::string::npos) << check.name;
    EXPECT_NE(r.out.find("version-610 gauge hands its mouse list to the host only while it runs"), std::string::npos);
}

// Describing reads the file alone, so an import the host lacks is listed, not refused.
TEST_F(Cli, InfoListsAnImportTheHostLacks) {
    std::ifstream in(test::gaugePath("vorn_gear_pos"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    bytes.replace(bytes.find("LoadLibraryA"), 12, "LoadLibraryW");
    std::ofstream(dir / "import.gau", std::ios::binary) << bytes;
    const Run r = run("info import.gau");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"KERNEL32.dll!LoadLibraryW\""), std::string::npos) << r.out;
}

TEST_F(Cli, ConfigPlacesEveryGaugeAtItsSize) {
    const Run r = run("config " + shellWord(kDist));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex gaugeLine(R"(gauge(\d\d)=(\w+)!(\w+), (\d+), (\d+), (\d+), (\d+))");
    std::map<std::string, std::array<int, 4>> placed;
    int number = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!line.starts_with("gauge")) continue;
        ASSERT_TRUE(std::regex_match(line, m, gaugeLine)) << line;
        EXPECT_EQ(std::stoi(m[1]), number++);
        EXPECT_EQ(m[2], m[3]);  // library and gauge share the name
        placed[m[2]] = {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
    }
    const auto files = host::gaugeFiles(kDist);
    EXPECT_EQ(placed.size(), files.size());
    for (const fs::path& file : files) {
        const host::GaugeSize size = host::measureGauge(file);
        ASSERT_TRUE(placed.contains(size.name)) << size.name;
        EXPECT_EQ(placed[size.name][2], size.width) << size.name;
        EXPECT_EQ(placed[size.name][3], size.height) << size.name;
    }
    EXPECT_NE(r.out.find("[Window00]\n"), std::string::npos);
}

TEST_F(Cli, PreviewShowsEveryPlugInAndThePanel) {
    const Run r = run("preview " + shellWord(kDist) + " -o previews");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = host::gaugeFiles(kDist);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::ptrdiff_t(files.size() + 1)) << r.out;
    for (const fs::path& file : files) {
        const std::string name = file.stem().string();
        int pictures = 0;
        for (const auto& entry : fs::directory_iterator(dir / "previews"))
            if (entry.path().filename().string().starts_with(name + "-")) ++pictures;
        EXPECT_GE(pictures, 2) << name;  // at rest, and changed
    }
    const host::Image panel = readPng(dir / "previews" / "panel.png");
    EXPECT_GT(panel.width, 1000);
    EXPECT_GT(panel.height, 1000);
}

}  // namespace
