// The panelhost program: render, click, scenarios, previews, the sample
// configuration and lint as a user runs them, and one clear line with a
// non-zero exit status for bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "aircraft_fixture.h"
#include "animation_frames.h"
#include "host/drawing/picture_difference.h"
#include "host/reader/pe_file.h"
#include "host/checks/checks.h"
#include "host/panel/config_checks.h"
#include "host/panel/panel.h"
#include "host/panel/panel_layout.h"
#include "support.h"
#include "tests/commands/cli.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

// What is not a file, in the places a file is read: named pipes (a panel.cfg, a scenario, a gauge file, a
// description and a named state), a socket as a gauge file. Each must be refused at once, never waited on.
void makeNonFiles(const fs::path& dir) {
    // mkfifo does not make missing parent folders, so states/ has to exist before the pipe inside
    // it can be created.
    fs::create_directories(dir / "states");
    // A named pipe opened for reading blocks until a writer comes, and here none ever does, so a
    // program that simply opened one of these would hang the test instead of failing it. The fatal
    // assertions leave only this helper, which is why it returns void; a caller goes on after it.
    for (const char* name : {"pipe.cfg", "pipe.json", "pipe.gau", "pipe.toml", "states/pipe.json"})
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0) << name;
    // The braces zero the whole address, so the path copied in below is followed by a null byte
    // without one being written.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.gau").string();
    // Strictly less, not equal: the path must leave at least one byte of sun_path for the closing
    // null. The path includes the scratch folder and so the test's name, which means a long test
    // name can trip this.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // The socket exists only to leave its entry in the file system. bind creates that entry and
    // close does not remove it, so socket.gau stays until TearDown deletes the folder. Nothing
    // listens on it.
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(listening);
}



// Two routes to one picture are compared: the program started through the shell, which writes a
// PNG, and a host::Panel in this process given the same value under the same token. readPng
// returns an empty image when the file cannot be read, so a picture that was not written shows up
// as a difference.
TEST_F(Cli, RenderDrawsWhatTheWorkbenchShows) {
    const Run r = run("render " + gauge("vorn_RPM_1") + " --set 700=1500 -o rpm.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    host::Panel bench(test::gaugePath("vorn_RPM_1"), {test::emptyDir()});
    bench.variables().set(700, 1500);
    EXPECT_EQ(readPng(dir / "rpm.png"), bench.picture());  // the needle at the 1500 point (render_test)

    // The same by name and in display units: 30 in. Hg is 30 × 70.7328 pounds per square foot.
    const Run mp = run("render " + gauge("vorn_MP_1") + " --set mp1=30inHg -o mp.png");
    ASSERT_EQ(mp.status, 0) << mp.err;
    host::Panel manifold(test::gaugePath("vorn_MP_1"), {test::emptyDir()});
    // The command line names the variable mp1 and gives inches of mercury; the panel in this
    // process takes token 391 and the raw unit. 30 inHg becomes 30 × 70.7328 = 2121.984, and both
    // must put the needle on the same pixels.
    manifold.variables().set(391, 30 * 70.7328);
    EXPECT_EQ(readPng(dir / "mp.png"), manifold.picture());
}

// A gauge named without a folder lies in the working directory, whose files its runner reads.
TEST_F(Cli, RendersAGaugeNamedByItsFileNameAlone) {
    // run changes into the scratch folder before starting the program, so a bare file name is
    // looked up there and the gauge has to be copied in first.
    fs::copy_file(test::gaugePath("vorn_RPM_1"), dir / "vorn_RPM_1.gau");
    const Run r = run("render vorn_RPM_1.gau --set 700=1500 -o rpm.png");
    ASSERT_EQ(r.status, 0) << r.err;
    host::Panel bench(test::gaugePath("vorn_RPM_1"), {test::emptyDir()});
    bench.variables().set(700, 1500);
    EXPECT_EQ(readPng(dir / "rpm.png"), bench.picture());
}

// One click is followed from the area hit, through the key event sent and the variable it changes,
// to the element that redraws. Each find asks for one piece of the report, so wording around those
// pieces may change without breaking the test.
TEST_F(Cli, ClickReportsTheKeyEventTheAnswerAndTheNewFrame) {
    // The area starts at 3,2 and is 73 by 128, so it covers x 3 to 75 and y 2 to 129. The point
    // (40, 60) lies inside it, and (1, 1), clicked further down, lies outside.
    const Run r = run("click " + gauge("qelt_bat_mstr") + " 40 60 -o after.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("area 3,2 73x128 (cursor: switch), handler returned 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("key event 66241 battery.toggle (value 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("variable 364 battery: off -> on"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("element 1 (icon, bitmap 0x1100) shows frame 0 -> frame 1"), std::string::npos) << r.out;
    host::Panel lever(test::gaugePath("qelt_bat_mstr"), {test::emptyDir()});
    // The picture after the click must be the one a fresh gauge draws with the battery variable at
    // 1, so the click may leave no other visible trace.
    lever.variables().set(364, 1);
    EXPECT_EQ(readPng(dir / "after.png"), lever.picture());

    // A click that hits nothing is an answer, not an error: the status stays 0 and the whole
    // output is this one line.
    const Run miss = run("click " + gauge("qelt_bat_mstr") + " 1 1");
    EXPECT_EQ(miss.status, 0);
    EXPECT_EQ(miss.out, "click (1, 1) on qelt_bat_mstr: no clickable area\n");
}

// A radio's areas lie inside parents; the report gives the box on the gauge.
TEST_F(Cli, ClickOnARadioGivesTheAreaInGaugePixelsAndNames) {
    // The box 120,55 of 42 by 45 covers x 120 to 161 and y 55 to 99, so (130, 65) is inside. The
    // event raises the second digit by one, which takes the code from 1200 to 1300.
    const Run r = run("click " + gauge("oskxpnd") + " 130 65 --set xpdr=1200");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("area 120,55 42x45 (cursor: increment)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("key event 65652 xpdr.digit2.next (value 1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("variable 38 xpdr: 1200 -> 1300"), std::string::npos) << r.out;
}

TEST_F(Cli, ASoundFileMissingFromTheWorkingDirectoryIsSaidSo) {
    // The scratch folder is empty when the click runs, so the sound the gauge asks for cannot be
    // found. The click still succeeds, and the report names the folder that was searched, which is
    // the one run changed into.
    const Run r = run("click " + gauge("PropOSKdeice") + " 30 50");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("PlaySoundA \"sound\\click.wav\" returned 0 (no file sound\\click.wav from the working "
                         "directory " +
                         dir.string() + ")"),
              std::string::npos)
        << r.out;
}

TEST_F(Cli, ScenarioStepsRunInOrder) {
    // File names are relative to the scenario's own folder.
    fs::create_directories(dir / "scenarios");
    // The click opens the lever, open.png catches it, one second passes and back.png catches it
    // again. The last step sets 362 only after both pictures are written, so it can affect nothing
    // but the picture that -o writes.
    std::ofstream(dir / "scenarios" / "spring.json") << R"({
        "set": {"clock": 0},
        "steps": [
            {"click": [40, 20]},
            {"render": "open.png"},
            {"advance": 1},
            {"render": "back.png"},
            {"set": {"362": "0.5"}}
        ]})";
    const Run r = run("render " + gauge("vorn_cowl_flap_switch") + " --scenario scenarios/spring.json -o last.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("key event 66243 cowlflaps.open (value 0)"), std::string::npos) << r.out;
    // The scenario names its pictures open.png and back.png; the report puts the scenario's folder
    // in front, so the names can be followed from the working directory. Both lines must stand
    // together and in step order.
    EXPECT_NE(r.out.find("wrote scenarios/open.png\nwrote scenarios/back.png\n"), std::string::npos) << r.out;
    const host::Image open = readPng(dir / "scenarios" / "open.png"), back = readPng(dir / "scenarios" / "back.png");
    // A picture that cannot be read comes back with width 0. Without this check a missing open.png
    // would count as different from back.png and the next comparison would pass for the wrong
    // reason.
    ASSERT_GT(open.width, 0);
    EXPECT_NE(open, back);  // the lever sprang back after one second
    // The closing set of 362 to 0.5 ran between these two pictures, and the switch must look the
    // same with it as without.
    EXPECT_EQ(back, readPng(dir / "last.png"));

    // A scenario that writes its own pictures needs no -o.
    EXPECT_EQ(run("render " + gauge("vorn_cowl_flap_switch") + " --scenario scenarios/spring.json").status, 0);
}

// The broken inputs are written first, then a table of command lines is run one after the other in
// the same scratch folder. In this table status 2 goes with a command line that cannot be accepted
// as typed, and status 1 with a file or folder that is missing, unreadable or holds something
// unacceptable.
TEST_F(Cli, BadInputGivesOneLineAndAFailingStatus) {
    std::ofstream(dir / "broken.json") << R"({"set": {"700": 1500},)";
    std::ofstream(dir / "badstep.json") << R"({"steps": [{"advance": 1}, {"jump": 2}]})";
    std::ofstream(dir / "badname.json") << R"({"set": {"rpm": 1500}})";
    std::ofstream(dir / "badvalue.json") << R"({"set": {"battery": "maybe"}})";
    std::ofstream(dir / "outside.json") << R"({"steps": [{"render": "/tmp/x.png"}]})";
    std::ofstream(dir / "upward.json") << R"({"steps": [{"advance": 1}, {"render": "../x.png"}]})";
    // This is 2 to the 64th less 1, the largest unsigned 64-bit number. Narrowed to a 32-bit int
    // it would become -1, so the step has to be refused on the number as written, before any
    // narrowing.
    std::ofstream(dir / "farclick.json") << R"({"steps": [{"click": [18446744073709551615, 5]}]})";
    // A folder with a gauge file's suffix: the name alone must not be enough for it to be read as
    // a gauge.
    fs::create_directories(dir / "folder.gau");
    // This pipe serves both directions in the table: as the picture render is told to write, where
    // nothing reads the other end, and as a picture diff is told to read.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    makeNonFiles(dir);
    // Sizes and counts from a configuration, checked before anything is made of them.
    const auto config = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the configuration
        // is complete on disk before a command can read it. The files are written while the table
        // is being built, ahead of the first run, so each call needs a name of its own or it would
        // overwrite an earlier case's file.
        std::ofstream(dir / name) << text;
        return "render --panel " + name + " --gauges " + shellWord(kGauges) + " -o x.png";
    };
    std::string thousands;
    for (int i = 0; i <= 1000; ++i) thousands += "gauge" + std::to_string(i) + "=qelt_bat_mstr!qelt_bat_mstr,0,0,8,8\n";
    const std::string bigGauges = "gauge00=vorn_ASI!vorn_ASI, 0, 0, 8000, 8000\n"
                                  "gauge01=vorn_ASI!vorn_ASI, 0, 0, 8000, 8000\n";
    const std::string bigWindows = "[Window00]\nsize_mm=8000,8000\n[Window01]\nsize_mm=8000,8000\n";
    // The arguments are passed through the shell, so quotes in them are the shell's: 'x(y' reaches
    // the program as x(y. The message is a part of the expected error line, not the whole of it.
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // gauge already returns the path in shell quotes, so rpm can be joined into a command as it
    // is.
    const std::string rpm = gauge("vorn_RPM_1");
    std::vector<Case> cases = {
        {"render " + rpm + " --set abc=1 -o x.png", 2, "'abc' is not a variable (a name from `panelhost vars`"},
        {"render " + rpm + " --set 700 -o x.png", 2, "'700' is not NAME=VALUE"},
        {"render " + rpm + " --set 700=fast -o x.png", 2, "'fast' is not a value"},
        {"render " + rpm + " --set mp1=fast -o x.png", 2, "'fast' is not a value for mp1 (a number in inHg"},
        {"render " + rpm + " --set xpdr=1280 -o x.png", 2, "'1280' is not a value for xpdr (four digits 0 to 7"},
        // A variable nothing on the gauge reads, and what it does read.
        {"render " + rpm + " --set 99999=5 -o x.png", 2,
         "99999=5: nothing here reads 99999; the variables read are: rpm1"},
        {"render " + gauge("vorn_RPM_2") + " --set 700=1500 -o x.png", 2,
         "nothing here reads 700 rpm1; the variables read are: rpm2"},
        {"render " + rpm + " --ticks 0 -o x.png", 2, "--ticks must be 1 to 64800"},
        {"render " + rpm + " --watchdog never -o x.png", 2, "--watchdog takes seconds"},
        {"render " + rpm + " --bogus 1 -o x.png", 2, "render takes no option --bogus"},
        {"render " + rpm, 2, "render needs -o out.png"},
        {"render gauges/missing.gau -o x.png", 1, "gauges/missing.gau: cannot read: no such file"},
        {"render folder.gau -o x.png", 1, "folder.gau: cannot read: it is a directory"},
        {"render " + rpm + " --scenario nosuch.json -o x.png", 1, "nosuch.json: cannot read: no such file"},
        {"render " + rpm + " --scenario broken.json -o x.png", 1, "broken.json: parse error"},
        {"render " + rpm + " --scenario badstep.json -o x.png", 1, "badstep.json: step 2: unknown step \"jump\""},
        {"render " + rpm + " --scenario badname.json -o x.png", 1, "badname.json: 'rpm' is not a variable"},
        {"render " + rpm + " --scenario badvalue.json -o x.png", 1, "'maybe' is not a value for battery (on or off)"},
        {"render --panel nowhere.cfg -o x.png", 1, "nowhere.cfg: cannot read: no such file"},
        {config("far.cfg", "[Window00]\ngauge00=vorn_ASI!vorn_ASI, 32768, 32768, 32768, 32768\n"), 1,
         "far.cfg:2: gauge00=vorn_ASI!vorn_ASI, 32768, 32768, 32768, 32768: x 32768 is beyond the limit"},
        {config("wide.cfg", "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0, 32768, 32768\n"), 1,
         "wide.cfg:2: gauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0, 32768, 32768: width 32768 is beyond the limit"},
        {config("windows.cfg", "[Window00]\nsize_mm=32768,32768\n"), 1,
         "windows.cfg:2: size_mm=32768,32768: width 32768 is beyond the limit of 16384 pixels"},
        {config("crowded.cfg", "[Window00]\n" + thousands), 1,
         "crowded.cfg:1002: gauge1000: more than 1000 gauges in all"},
        // Each within the limits, too many together.
        {config("big.cfg", "[Window00]\n" + bigGauges), 1,
         "big.cfg:3: gauge01=vorn_ASI!vorn_ASI, 0, 0, 8000, 8000: the gauges placed so far cover more than 67108864 "
         "pixels together"},
        {config("sheets.cfg", bigWindows), 1,
         "sheets.cfg:4: size_mm=8000,8000: the windows and textures so far make more than 67108864 pixels together"},
        {"render " + rpm + " --scenario outside.json -o x.png", 1,
         "outside.json: step 1: \"render\" takes the name of the PNG file to write inside the scenario's folder"},
        {"render " + rpm + " --scenario upward.json -o x.png", 1, "upward.json: step 2: \"render\" takes the name"},
        {"render " + rpm + " --scenario farclick.json -o x.png", 1, "farclick.json: step 1: \"click\" takes [x, y]"},
        {"render " + rpm + " -o pipe.png", 1, "pipe.png: cannot write: a pipe that nothing reads"},
        {"click " + rpm + " 2147483647 2147483647", 2, "(2147483647, 2147483647) lies outside the 256x256 gauge"},
        {"click " + rpm + " one 2", 2, "X must be a whole number"},
        {"click " + rpm + " 18446744073709551615 2", 2, "X '18446744073709551615' is out of range"},
        {"click " + rpm + " 1", 2, "usage: panelhost click"},
        {"click " + rpm + " 300 20", 2, "(300, 20) lies outside the 256x256 gauge"},
        {"preview nowhere -o previews", 1, "nowhere: no such file or folder"},
        {"bench nowhere", 1, "nowhere: no such file or folder"},
        {"info " + rpm + " extra", 2, "usage: panelhost info"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"help frobnicate", 2, "no help on 'frobnicate'"},
        // Did you mean: gauge files, variables, units, key events, commands and options.
        {"render " + shellWord(fs::path(kGauges) / "vorn_RPM1.gau") + " -o x.png", 1,
         "vorn_RPM1.gau: cannot read: no such file (did you mean vorn_RPM_1.gau"},
        {"render " + shellWord(fs::path(kGauges) / "vorn_RPM_1") + " -o x.png", 1,
         "vorn_RPM_1: cannot read: no such file (did you mean vorn_RPM_1.gau?)"},
        {"render " + rpm + " --set RPM1=1 -o x.png", 2,
         "'RPM1' is not a variable (a name from `panelhost vars`, or a "
         "token number) (did you mean rpm1"},
        {"render " + rpm + " --set mp1=30inhg -o x.png", 2, "(a number in inHg, or 12psf) (did you mean 30inHg?)"},
        {"render " + rpm + " --set flaps.down=1 -o x.png", 2, "'flaps.down' is a key event, not a variable"},
        {"click " + gauge("PropOSKflaps") + " flaps.dwn", 2,
         "no click area here sends 'flaps.dwn' (did you mean flaps.down or flaps.up?); the areas send flaps.down, "
         "flaps.up"},
        {"rendr", 2, "unknown command 'rendr' (did you mean render?)"},
        {"help rendr", 2, "no help on 'rendr' (a command, scenario or values) (did you mean render?)"},
        {"render " + rpm + " --scenaro s.json -o x.png", 2,
         "render takes no option --scenaro (did you mean --scenario?)"},
        // What a variable's form cannot hold, and a share of a tank with no capacity.
        {"render " + gauge("osknav2") + " --set nav2=113.42 -o x.png", 2,
         "'113.42' is not a value for nav2 (NAV2 tunes in steps of 0.05 MHz: 113.40 or 113.45)"},
        {"render " + gauge("PropOSKLeftFuel") + " --set fuel.left=50% -o x.png", 2,
         "fuel.left=50%: fuel.left.capacity is not set (0 gal); set it alongside or first, or give fuel.left in gal"},
        // Animations, and comparisons of two of a kind.
        {"render " + rpm + " --animate x.apng", 2, "--animate writes a .gif or .webp file, not 'x.apng'"},
        {"render " + rpm + " --animate x.gif --fps 19", 2, "--fps must be 1 to 18"},
        {"render " + rpm + " --fps 6 -o x.png", 2, "--fps goes with --animate"},
        {"diff " + rpm, 2, "usage: panelhost diff"},
        {"diff " + rpm + " x.png", 2, "compare two of a kind: gauge files, panels or pictures"},
        {"diff notes.txt other.txt", 2, "'notes.txt' is not a gauge file (.gau), a panel"},
        {"diff a.png b.png --set mp1=30inHg", 2, "pictures are compared as they are"},
        {"diff " + rpm + " " + rpm + " --set mp1=30inHg", 2, "nothing here reads 391 mp1"},
        {"diff a.png b.png", 1, "a.png: cannot read: no such file"},
        // Not files where files are read, and folders the build would take from their owner or hand to a shell.
        {"render /dev/zero -o x.png", 1, "/dev/zero: cannot read: it is a device, not a gauge file"},
        {"render socket.gau -o x.png", 1, "socket.gau: cannot read: it is a socket, not a gauge file"},
        {"render pipe.toml -o x.png", 1, "pipe.toml: cannot read: it is a named pipe, not a gauge description"},
        {"build pipe.toml", 1, "pipe.toml: cannot read: it is a named pipe, not a gauge description"},
        {"diff pipe.png pipe.png", 1, "pipe.png: cannot read: it is a named pipe, not a picture"},
        {"preview " + rpm + " --states states -o previews", 1,
         "states/pipe.json: cannot read: it is a named pipe, not a scenario"},
        {"serve --panel pipe.cfg", 1, "pipe.cfg: cannot read: it is a named pipe, not a panel configuration"},
        {"build pipe.toml --keep .", 2, ". is not a folder panelhost build made: --keep takes a new or empty folder"},
        {"build pipe.toml --keep 'x(y'", 2, "x(y: the gauge kit cannot build in a folder whose path holds '('"},
        {"new gauge dial --like dial -o 'a;b'", 2, "a;b: the gauge kit cannot build in a folder whose path holds ';'"},
    };
    // Refused before any gauge runs, under every isolation.
    for (const char* isolation : {" --isolate panel", " --isolate library", " --isolate gauge"}) {
        // Three isolation modes with three kinds of pipe add nine cases. The conversion to
        // std::string is needed because two C strings cannot be added; in the scenario case below,
        // rpm is already a string and starts the chain.
        cases.push_back({"render pipe.gau -o x.png" + std::string(isolation), 1,
                         "pipe.gau: cannot read: it is a named pipe, not a gauge file"});
        cases.push_back({"render --panel pipe.cfg -o x.png" + std::string(isolation), 1,
                         "pipe.cfg: cannot read: it is a named pipe, not a panel configuration"});
        cases.push_back({"render " + rpm + " --scenario pipe.json -o x.png" + isolation, 1,
                         "pipe.json: cannot read: it is a named pipe, not a scenario"});
    }
    // The checks in this loop are not fatal, so one bad case does not hide the ones after it, and
    // the trace names the command line that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        // Errors belong on the error stream alone, so a script that reads standard output gets
        // nothing from a refused command.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // There is no colon in the expected start, since some messages put the command's name
        // after the program's, as "panelhost lint: " does in the lint test.
        EXPECT_TRUE(r.err.starts_with("panelhost")) << r.err;
        // Exactly one line break: neither a second line of explanation nor a message without its
        // line end is accepted.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Nearly every render here is told to write x.png, and the folder is shared by the whole
        // table. The file must therefore be absent after each case, and a case that did write it
        // would make the later ones fail as well.
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
}

// A value the aircraft cannot show is still set, for trying a needle's stops, with one line naming the range.
TEST_F(Cli, ValuesOutsideTheRangeAreSetWithAWarning) {
    // The warning goes to the error stream while the status stays 0, and it is compared whole, so
    // a second warning or other wording fails the test.
    const Run r = run("render " + gauge("vorn_MP_1") + " --set mp1=300inHg -o mp.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "panelhost: warning: --set mp1=300inHg: 300 inHg is outside the range of mp1, 10 to 70 inHg\n");
    host::Panel stopped(test::gaugePath("vorn_MP_1"), {test::emptyDir()});
    // The value is not clamped to the range on its way in: 300 inHg is set as 300 × 70.7328 =
    // 21219.84, and where the needle stops is left to the gauge.
    stopped.variables().set(391, 300 * 70.7328);
    EXPECT_EQ(readPng(dir / "mp.png"), stopped.picture());

    // rpm1 is given once as a bare JSON number and once as text with its unit. Each warning
    // repeats the value in the form it was written, 3000 and 2800rpm, and only the one from the
    // steps carries a step number.
    std::ofstream(dir / "fast.json") << R"({"set": {"rpm1": 3000}, "steps": [{"set": {"rpm1": "2800rpm"}}]})";
    const Run scenario = run("render " + gauge("vorn_RPM_1") + " --scenario fast.json -o rpm.png");
    ASSERT_EQ(scenario.status, 0) << scenario.err;
    EXPECT_EQ(scenario.err,
              "panelhost: warning: fast.json: rpm1=3000: 3000 rpm is outside the range of rpm1, 0 to 2700 rpm\n"
              "panelhost: warning: fast.json: step 1: rpm1=2800rpm: 2800 rpm is outside the range of rpm1, 0 to 2700 "
              "rpm\n");
}

// Gear legs at 100 % are the 16383 the indicator compares with: three greens.
TEST_F(Cli, DisplayValuesDrawAsTheRawValuesTheyLandOn) {
    // Each case sets the same state twice, by name in display units and by token in raw ones. For
    // the tank, 50% of a capacity of 400 is 200. The percentage comes before the capacity on the
    // command line, so it has to be worked out with a value that is given later.
    const struct {
        std::string gauge, typed, raw;
    } cases[] = {
        {"vorn_gear_pos", "--set gear.left=100 --set gear.nose=100 --set gear.right=100",
         "--set 333=16383 --set 332=16383 --set 334=16383"},
        {"PropOSKLeftFuel", "--set fuel.left=50% --set fuel.left.capacity=400", "--set 304=200 --set 292=400"},
    };
    for (const auto& c : cases) {
        // typed.png and raw.png are overwritten on each turn. The fatal checks on the status stop
        // the test before pictures left from the previous gauge could be compared.
        ASSERT_EQ(run("render " + gauge(c.gauge) + " " + c.typed + " -o typed.png").status, 0) << c.gauge;
        ASSERT_EQ(run("render " + gauge(c.gauge) + " " + c.raw + " -o raw.png").status, 0) << c.gauge;
        EXPECT_EQ(readPng(dir / "typed.png"), readPng(dir / "raw.png")) << c.gauge;
    }
}

TEST_F(Cli, ClickFindsAnAreaByTheKeyEventItSends) {
    // The area is picked by the event it sends, so the test needs no pixel position. Starting from
    // 20 degrees shows that the event moves the flaps one setting on, to 30, and does not just set
    // a fixed value.
    const Run r = run("click " + gauge("PropOSKflaps") + " flaps.down --set flaps=20");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("key event 65758 flaps.down (value 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("variable 907 flaps: 20 deg -> 30 deg"), std::string::npos) << r.out;
}

// Help teaches: every option explained, the value formats, an example.
TEST_F(Cli, EveryCommandHasHelpThatTeaches) {
    // This list is kept by hand and drives both the help of each command and the search of the
    // overall help below. A new command is tested here only once it is added.
    const std::string commands[] = {"info", "lint", "vars", "render", "click", "preview", "diff", "config", "bench",
                                    "serve", "new", "build"};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const Run r = run(command + " --help");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("usage: panelhost " + command)) << r.out;
        EXPECT_NE(r.out.find("Example"), std::string::npos) << r.out;
        // Both ways of asking must print the same text, so neither can drift away from the other.
        EXPECT_EQ(run("help " + command).out, r.out);
    }
    for (const char* command : {"render", "click", "vars"})
        EXPECT_NE(run(std::string(command) + " --help").out.find("--set mp1=30inHg"), std::string::npos) << command;
    EXPECT_NE(run("click --help").out.find("pixels from the top-left corner"), std::string::npos);
    const Run all = run("--help");
    EXPECT_EQ(all.status, 0);
    // In the overall help a command starts its own line after two spaces and is followed by a
    // space. Searching for all of that keeps a command's name inside a sentence, or at the start
    // of a longer word, from counting.
    for (const std::string& command : commands)
        EXPECT_NE(all.out.find("\n  " + command + " "), std::string::npos) << command;
    EXPECT_NE(run("help scenario").out.find("\"advance\""), std::string::npos);
    EXPECT_TRUE(run("--version").out.starts_with("panelhost "));
}

TEST_F(Cli, LintPrintsOneLinePerFindingThenASummary) {
    const std::string fixtures = FIXTURE_DIR;
    const std::string frame = fixtures + "/lint_missing_frame.gau", offFace = fixtures + "/lint_lever_off_face.gau";
    // Frames are counted from 0, so frame 2 of 3 is the last one. Its bitmap is the icon's
    // bitmapId plus the frame number: 0x1100 + 2 = 0x1102.
    const std::string frameLine = frame + ": error: icon at 0x10002240 (bitmapId): bitmap 0x1102 (frame 2 of 3, "
                                          "bitmapId + 2) is not among the module's bitmaps [bitmaps]\n";
    // A face 80 pixels wide has columns 0 to 79, so x = 80 is the first column beyond its right
    // edge.
    const std::string offFaceLine = offFace + ": warning: icon at 0x10002240 (posX): the position (80, 1) lies off "
                                              "the face, 80 x 135 [placement]\n";
    // Every entry of the gauges folder is counted, whatever it is, so the expected total holds
    // only while that folder contains nothing but files lint checks.
    const std::string shipped = std::to_string(std::distance(fs::directory_iterator(kGauges), {}));
    fs::create_directory(dir / "empty");
    makeNonFiles(dir);
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    // The table pins how findings become a status: an error gives 1, a warning by itself gives 0,
    // and --strict turns that warning into 1 without changing the text. A path that cannot be read
    // is still counted as a file checked, with one error.
    const Case cases[] = {
        {"lint " + shellWord(kGauges), 0, shipped + " files checked: 0 errors, 0 warnings\n"},
        {"lint --strict " + shellWord(kGauges), 0, shipped + " files checked: 0 errors, 0 warnings\n"},
        {"lint " + frame, 1, frameLine + "1 file checked: 1 error, 0 warnings\n"},
        {"lint " + offFace, 0, offFaceLine + "1 file checked: 0 errors, 1 warning\n"},
        {"lint --strict " + offFace, 1, offFaceLine + "1 file checked: 0 errors, 1 warning\n"},
        {"lint nosuch.gau " + offFace, 1,
         "nosuch.gau: error: cannot read: no such file [read]\n" + offFaceLine +
             "2 files checked: 1 error, 1 warning\n"},
        {"lint empty", 1,
         "empty: error: a directory with no .gau files and no panel.cfg [read]\n1 file checked: 1 error, 0 warnings\n"},
        // Read without waiting: what is not a file is said to be what it is.
        {"lint pipe.gau", 1,
         "pipe.gau: error: cannot read: it is a named pipe, not a gauge file [read]\n"
         "1 file checked: 1 error, 0 warnings\n"},
        {"lint pipe.cfg", 1,
         "pipe.cfg: error: cannot read: it is a named pipe, not a panel configuration [read]\n"
         "1 file checked: 1 error, 0 warnings\n"},
        {"lint pipe.toml", 1,
         "pipe.toml: error: cannot read: it is a named pipe, not a gauge description [description]\n"
         "1 file checked: 1 error, 0 warnings\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        // The output is compared whole, so the order of findings follows the order of the paths
        // given, and the summary is the last line.
        EXPECT_EQ(r.out, c.out);
        // Findings are the result lint was asked for and go to standard output, even for a file
        // that cannot be read. The error stream is kept for a command line lint cannot accept, as
        // in the loop below.
        EXPECT_EQ(r.err, "");
    }
    // No path at all, an option with no path, and an unknown option: each is refused with status
    // 2, which sets a misused command apart from the status 1 of a finding.
    for (const char* arguments : {"lint", "lint --json", "lint --bogus x.gau"}) {
        const Run r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_TRUE(r.err.starts_with("panelhost lint: ")) << r.err;
    }
}

TEST_F(Cli, LintJsonHoldsTheChecksAndEveryFinding) {
    const std::string fixtures = FIXTURE_DIR;
    // The two files come back in this order under "files", which the indexes below rely on.
    const Run r = run("lint --json " + fixtures + "/lint_missing_frame.gau " + fixtures + "/lint_lever_off_face.gau");
    EXPECT_EQ(r.status, 1);
    const auto report = nlohmann::json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& check : report["checks"]) names.push_back(check["name"]);
    std::vector<std::string> table;
    for (const host::Check& check : host::checks()) table.emplace_back(check.name);
    // The names are compared as sequences, so the report must list the checks in the same order as
    // host::checks(), with none left out.
    EXPECT_EQ(names, table);
    EXPECT_EQ(report["files"][0]["file"], fixtures + "/lint_missing_frame.gau");
    // The finding is compared as a whole object: a missing field, an additional one or a number in
    // place of text all fail. The address is text in hexadecimal, as in the printed line.
    EXPECT_EQ(report["files"][0]["findings"][0],
              nlohmann::json({{"severity", "error"},
                              {"check", "bitmaps"},
                              {"record", "icon"},
                              {"address", "0x10002240"},
                              {"field", "bitmapId"},
                              {"message",
                               "bitmap 0x1102 (frame 2 of 3, bitmapId + 2) is not among the module's bitmaps"}}));
    EXPECT_EQ(report["files"][1]["findings"][0]["check"], "placement");
    // The totals cover both files together: one error from the first and one warning from the
    // second.
    EXPECT_EQ(report["errors"], 1);
    EXPECT_EQ(report["warnings"], 1);
}

TEST_F(Cli, LintHelpListsEveryCheck) {
    const Run r = run("lint --help");
    EXPECT_EQ(r.status, 0);
    // The heading's position splits the help in two. Names from host::checks() must be found
    // before it and those from host::configChecks() after it. A name that is not found gives npos,
    // the largest size_t, so the less-than check fails for a missing name as well as for a
    // misplaced one.
    const std::size_t configChecks = r.out.find("checks of a panel configuration:\n");
    ASSERT_NE(configChecks, std::string::npos);
    for (const host::Check& check : host::checks())
        EXPECT_LT(r.out.find("\n  " + std::string(check.name) + " "), configChecks) << check.name;
    for (const host::Check& check : host::configChecks())
        EXPECT_NE(r.out.find("\n  " + std::string(check.name) + " ", configChecks), std::string::npos) << check.name;
    EXPECT_NE(r.out.find("version-610 gauge hands its mouse list to the host only while it runs"), std::string::npos);
}

// One window of an author's panel, named as the simulator's menus and its sections name it: drawn alone, clicked
// at that picture's points, its variables listed; a name that is no window's gets the nearest ones.
TEST_F(Cli, AWindowIsNamedByTitleIdentOrSection) {
    const test::AircraftFixture aircraft;
    const std::string panel = "--panel " + shellWord(aircraft.panel());
    // The second name has a space in it, so it carries its own quotes for the shell. Each turn
    // overwrites radio.png; the picture measured after the loop is the one drawn for the last
    // name.
    for (const std::string name : {"RADIO_STACK", "'radio stack'", "window01"}) {
        SCOPED_TRACE(name);
        const Run r = run("render " + panel + " --window " + name + " -o radio.png");
        ASSERT_EQ(r.status, 0) << r.err;
        const host::Image radio = readPng(dir / "radio.png");
        // The width of this one window shows that the name led to it and not to the whole panel.
        EXPECT_EQ(radio.width, 260);
    }
    // The battery master at (5, 150) in the window, under the window's title in the picture.
    const host::Image radio = readPng(dir / "radio.png");
    // The window takes up the lowest 260 rows of the picture and its title the rows above, so
    // height - 260 is the title's height. Were that 20, the click would go to y = 220. Row 200 of
    // the window is 50 below the top of the gauge at 150, and x 40 is 35 in from its left edge.
    const Run click = run("click " + panel + " --window RADIO_STACK 40 " + std::to_string(radio.height - 260 + 200));
    ASSERT_EQ(click.status, 0) << click.err;
    EXPECT_NE(click.out.find("on QELT_Bat_Mstr"), std::string::npos) << click.out;
    EXPECT_NE(click.out.find("variable 364 battery: off -> on"), std::string::npos) << click.out;

    // Limiting the list to one window must drop the variables that only other windows' gauges
    // read, so the absence of airspeed matters as much as the presence of battery.
    const Run vars = run("vars " + panel + " --window RADIO_STACK");
    ASSERT_EQ(vars.status, 0) << vars.err;
    EXPECT_NE(vars.out.find("battery"), std::string::npos);
    EXPECT_EQ(vars.out.find("airspeed"), std::string::npos) << vars.out;

    const Run wrong = run("render " + panel + " --window MAIN_PANL -o x.png");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("(did you mean MAIN_PANEL or Main Panel?)"), std::string::npos) << wrong.err;
}

TEST_F(Cli, LintChecksPanelConfigurationsAndTheFoldersHoldingThem) {
    const std::string panels = std::string(FIXTURE_SOURCE_DIR) + "/panels";
    const std::string proportions = panels + "/proportions.cfg", libraries = panels + "/libraries.cfg";
    // The face is square, 256 x 256, and the place given to it is twice as wide as it is high.
    // Keeping the width of 200 and the face's proportions gives 200 x 200, the size the message
    // suggests.
    const std::string stretched = proportions +
                                  ":7: warning: vorn_ASI placed 200 x 100 is stretched: its face is 256 x 256, so 200 "
                                  "x 200 keeps its proportions [proportions]\n";
    const test::AircraftFixture aircraft;
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    // Without --gauges the libraries are looked for in the configuration's own folder, which is
    // the one the error names. The aircraft's panel counts as 4 files, and one gauge file named
    // beside it makes 5.
    const Case cases[] = {
        {"lint " + proportions + " --gauges " + shellWord(kGauges), 0,
         stretched + "1 file checked: 0 errors, 1 warning\n"},
        {"lint --strict " + proportions + " --gauges " + shellWord(kGauges), 1,
         stretched + "1 file checked: 0 errors, 1 warning\n"},
        {"lint " + libraries, 1,
         libraries + ":7: error: vorn_asl: no such library in " + panels + "/ [libraries]\n" +
             "1 file checked: 1 error, 0 warnings\n"},
        {"lint " + shellWord(aircraft.panel()), 0, "4 files checked: 0 errors, 0 warnings\n"},
        {"lint " + shellWord(aircraft.panel()) + " " + gauge("vorn_ASI"), 0, "5 files checked: 0 errors, 0 warnings\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
    // One good --gauges folder does not make up for a missing one. The command stops with a single
    // error line instead of reporting every library it then could not find.
    const Run noFolder = run("lint " + libraries + " --gauges " + shellWord(kGauges) + " --gauges nowhere");
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err, "panelhost: nowhere: no such folder (--gauges)\n");

    const auto report =
        nlohmann::json::parse(run("lint --json " + proportions + " --gauges " + shellWord(kGauges)).out);
    // A finding in a configuration is placed by its line number, where one in a gauge file has a
    // record, an address and a field.
    EXPECT_EQ(report["files"][0]["findings"][0],
              nlohmann::json({{"severity", "warning"},
                              {"check", "proportions"},
                              {"line", 7},
                              {"message", "vorn_ASI placed 200 x 100 is stretched: its face is 256 x 256, so 200 x "
                                          "200 keeps its proportions"}}));
    std::vector<std::string> names, table;
    for (const auto& check : report["configChecks"]) names.push_back(check["name"]);
    for (const host::Check& check : host::configChecks()) table.emplace_back(check.name);
    EXPECT_EQ(names, table);
}

// Describing reads the file alone, so an import the host lacks is listed, not refused.
TEST_F(Cli, InfoListsAnImportTheHostLacks) {
    std::ifstream in(test::gaugePath("vorn_gear_pos"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The new name is as long as the old, 12 characters, so nothing else in the file moves and its
    // offsets stay valid. If the name were not in the gauge, find would return npos and replace
    // would throw, which fails the test.
    bytes.replace(bytes.find("LoadLibraryA"), 12, "LoadLibraryW");
    std::ofstream(dir / "import.gau", std::ios::binary) << bytes;
    const Run r = run("info import.gau");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("KERNEL32.dll!LoadLibraryW (not one the host provides"), std::string::npos) << r.out;
    EXPECT_NE(run("info import.gau --json").out.find("\"KERNEL32.dll!LoadLibraryW\""), std::string::npos);
}

TEST_F(Cli, ConfigPlacesEveryGaugeAtItsSize) {
    // Without -o the configuration is printed, so it can be read here line by line. Each gauge
    // line gives two digits of number, library, gauge name, x, y, width and height, and the last
    // two are checked against the size measured from the gauge file itself.
    const Run r = run("config " + shellWord(kDist));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex gaugeLine(R"(gauge(\d\d)=(\w+)!(\w+), (\d+), (\d+), (\d+), (\d+))");
    std::map<std::string, std::array<int, 4>> placed;
    int number = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!line.starts_with("gauge")) continue;
        // Any line that begins with "gauge" must fit the pattern completely, so a malformed line
        // stops the test instead of being passed over.
        ASSERT_TRUE(std::regex_match(line, m, gaugeLine)) << line;
        // Numbers must run on from 00 without a gap. stoi reads in base ten, so the leading zero
        // of 08 does no harm.
        EXPECT_EQ(std::stoi(m[1]), number++);
        EXPECT_EQ(m[2], m[3]);  // library and gauge share the name
        placed[m[2]] = {std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
    }
    const auto files = host::gaugeFiles({kDist});
    // The same count here, together with every file's name being found in the loop below, means
    // that no gauge is left out and that no unknown one is placed.
    EXPECT_EQ(placed.size(), files.size());
    for (const fs::path& file : files) {
        const host::GaugeSize size = host::measureGauge(file);
        ASSERT_TRUE(placed.contains(size.name)) << size.name;
        EXPECT_EQ(placed[size.name][2], size.width) << size.name;
        EXPECT_EQ(placed[size.name][3], size.height) << size.name;
    }
    EXPECT_NE(r.out.find("[Window00]\n"), std::string::npos);
}

TEST_F(Cli, VarsListsEveryVariableThePanelReadsByNameWithUnitsAndReaders) {
    // The configuration the program writes is fed back to it, so this also shows that vars can
    // read what config produces.
    ASSERT_EQ(run("config " + shellWord(kDist) + " -o panel.cfg").status, 0);
    const Run r = run("vars --panel panel.cfg --gauges " + shellWord(kGauges) + " --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto vars = nlohmann::json::parse(r.out);
    std::map<std::uint32_t, nlohmann::json> byToken;
    for (const auto& v : vars["variables"]) byToken[v["token"].get<std::uint32_t>()] = v;
    // Every token any shipped gauge binds or refreshes: every {"token": n} its description holds.
    for (const auto& entry : fs::directory_iterator(EXPECTATION_DIR)) {
        std::ifstream in(entry.path());
        const std::string gaugeName = entry.path().stem().string();
        // The function calls itself for every child, and a lambda held by auto could not name
        // itself, hence std::function. It captures by reference, so gaugeName and byToken have to
        // outlive the calls, as they do within this turn of the loop.
        std::function<void(const nlohmann::json&)> check = [&](const nlohmann::json& node) {
            // contains has to come before the lookup, because reading an absent key of a const
            // JSON object is not allowed. A token of 0 is not looked up.
            if (node.is_object() && node.contains("token") && node["token"] != 0) {
                const auto token = node["token"].get<std::uint32_t>();
                // The check comes before byToken[token], since operator[] would quietly add an
                // empty entry for a token that is missing. The fatal assertion leaves only this
                // call of check.
                ASSERT_TRUE(byToken.contains(token)) << gaugeName << " reads " << token;
                const auto& readers = byToken[token]["readers"];
                EXPECT_NE(std::find(readers.begin(), readers.end(), gaugeName), readers.end()) << token;
            }
            // Structured means an array or an object, and looping over an object visits its
            // values, so a token is found however deep it is nested.
            if (node.is_structured())
                for (const auto& child : node) check(child);
        };
        check(nlohmann::json::parse(in));
    }
    EXPECT_EQ(byToken[391]["name"], "mp1");
    EXPECT_EQ(byToken[391]["unit"], "inHg");
    EXPECT_EQ(byToken[391]["readers"], nlohmann::json::array({"vorn_MP_1"}));
    // The range is what the aircraft shows; the needles, what their scale tables can show, in display units.
    const struct {
        std::uint32_t token;
        nlohmann::json range, needles;
    } ranges[] = {
        {391, {10, 70}, {{{"gauge", "vorn_MP_1"}, {"range", {10, 70}}}}},
        {700, {0, 2700}, {{{"gauge", "vorn_RPM_1"}, {"range", {500, 2700}}}}},
        {61, {0, 400}, {{{"gauge", "vorn_ASI"}, {"range", {40, 400}}}}},
        {63, {40, 300}, {{{"gauge", "vorn_ASI"}, {"range", {40, 300}}}}},
        {362, {0, 100}, {{{"gauge", "vorn_cowl_flap_pos"}, {"range", {0, 100}}}}},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(byToken[r.token]["range"], r.range) << r.token;
        EXPECT_EQ(byToken[r.token]["needles"], r.needles) << r.token;
    }
    EXPECT_EQ(byToken[304]["percentOf"], "fuel.left.capacity");
    EXPECT_FALSE(byToken[304].contains("needles"));  // the fuel needles show a quotient, bound to no variable
    EXPECT_EQ(byToken[364]["unit"], "on/off");
    EXPECT_EQ(byToken[27]["unit"], "MHz");
    for (const auto& v : vars["variables"]) EXPECT_FALSE(v["name"].is_null()) << v.dump();  // all catalogued
    std::set<std::string> events;
    for (const auto& e : vars["keyEvents"]) events.insert(e["name"].get<std::string>());
    for (const char* event : {"battery.toggle", "cowlflaps.open", "flaps.up", "xpdr.digit4.next", "deice.carb4.toggle"})
        EXPECT_TRUE(events.contains(event)) << event;

    // The text form is matched with its exact spacing, so a changed column width fails here. The
    // columns are name, token, unit, range, what the needle can show, and readers.
    const Run text = run("vars " + gauge("vorn_RPM_1"));
    EXPECT_NE(text.out.find("  rpm1                     700  rpm     0 to 2700        500 to 2700  vorn_RPM_1; "),
              std::string::npos)
        << text.out;
    EXPECT_NE(run("vars " + gauge("PropOSKflaps")).out.find(
                  "flaps.down                   65758  sent by PropOSKflaps; sets flaps to the next higher setting"),
              std::string::npos);
}

TEST_F(Cli, RenderOfAPanelGoesOnPastAGaugeThatCannotRun) {
    std::ofstream(dir / "panel.cfg") << "[Window00]\ngauge00=vorn_RPM_1!vorn_RPM_1, 0, 0\n"
                                        "gauge01=missing!missing, 300, 0, 50, 50\n";
    const Run r = run("render --panel panel.cfg --gauges " + shellWord(kGauges) + " -o panel.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("panel.cfg:3: missing: no such library in ./, "), std::string::npos) << r.err;
    const host::Image picture = readPng(dir / "panel.png");
    // The place of the gauge that cannot run still counts: 300 + 50 = 350. The gauge that does run
    // starts at 0 and has a face 256 wide, so it could not account for this width. The status is
    // 1, yet the picture is written.
    EXPECT_EQ(picture.width, 350);
}

TEST_F(Cli, AreasAreDrawnOverThePicture) {
    ASSERT_EQ(run("render " + gauge("qelt_bat_mstr") + " -o plain.png").status, 0);
    ASSERT_EQ(run("render " + gauge("qelt_bat_mstr") + " --areas -o areas.png").status, 0);
    const host::Image plain = readPng(dir / "plain.png"), areas = readPng(dir / "areas.png");
    EXPECT_NE(plain, areas);
    EXPECT_EQ(areas.at(3, 64), (host::Pixel{255, 200, 0, 255}));  // the left edge of the box 3, 2, 73 x 128
    // The right edge is the last column inside the box: 3 + 73 - 1 = 75. Row 64 is well within y 2
    // to 129, clear of the corners.
    EXPECT_EQ(areas.at(75, 64), (host::Pixel{255, 200, 0, 255}));
}

TEST_F(Cli, InfoNamesWhatItShowsAndRunsNothing) {
    const Run r = run("info " + gauge("vorn_MP_1"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("needle bitmap 0x1100 at 131,124 pivot 35,9, 391 mp1"), std::string::npos) << r.out;
    // The face's size, and the line that places the gauge at it.
    EXPECT_NE(r.out.find("face: 256 x 256; placed at that size in a panel.cfg window section:\n"
                         "  gauge00=vorn_MP_1!vorn_MP_1, 0, 0, 256, 256\n"),
              std::string::npos)
        << r.out;
    // Cursors and mouse flags by name.
    EXPECT_NE(run("info " + gauge("qelt_bat_mstr")).out.find("3,2 73x128, cursor switch, mouse flags bit 29\n"),
              std::string::npos);
    // With --run the gauge is really started, unlike in the calls above, and the mouse areas
    // checked below come from that run.
    const Run json = run("info " + gauge("osknav2") + " --run --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto nav2 = nlohmann::json::parse(json.out);
    EXPECT_EQ(nav2["face"], nlohmann::json({{"width", 249},
                                            {"height", 141},
                                            {"panelConfigLine", "gauge00=osknav2!osknav2, 0, 0, 249, 141"}}));
    // Only areas of kind "child" are kept, so the indexes below count children in the order of the
    // report and not all of mouseRects.
    std::vector<nlohmann::json> children;
    for (const auto& rect : nav2["mouseRects"])
        if (rect["kind"] == "child") children.push_back(rect);
    ASSERT_EQ(children.size(), 7u);
    EXPECT_EQ(children[0]["cursor"], 2);  // the megahertz knob's left half
    EXPECT_EQ(children[0]["cursorName"], "decrement");
    EXPECT_EQ(children[1]["cursorName"], "increment");
    // 0x20200000 is 0x20000000 + 0x00200000, that is bit 29 and bit 21, the two names expected on
    // the next line.
    EXPECT_EQ(children[4]["mouseFlags"], "0x20200000");  // the course knob's left half
    EXPECT_EQ(children[4]["mouseFlagNames"], nlohmann::json::array({"bit 29", "bit 21"}));
    const Run xpdr = run("info " + gauge("oskxpnd") + " --run --json");
    ASSERT_EQ(xpdr.status, 0) << xpdr.err;
    const auto description = nlohmann::json::parse(xpdr.out);
    EXPECT_EQ(description["mouseRects"][2]["at"], nlohmann::json::array({77, 55, 42, 45}));
    EXPECT_EQ(description["elements"]["children"][0]["y"]["variable"]["name"], "xpdr");
    // Reading runs nothing: the entry that would refuse to load is never called.
    const Run refused = run("info " + shellWord(fs::path(FIXTURE_DIR) / "broken_refusing_entry.gau"));
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(run("info " + shellWord(fs::path(FIXTURE_DIR) / "broken_refusing_entry.gau") + " --run").err.find(
                  "library entry refused to load"),
              std::string::npos);
}

TEST_F(Cli, PreviewShowsEveryPlugInAndThePanel) {
    const Run r = run("preview " + shellWord(kDist) + " -o previews");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = host::gaugeFiles({kDist});
    // One line for each gauge file and one more for the panel.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::ptrdiff_t(files.size() + 1)) << r.out;
    for (const fs::path& file : files) {
        const std::string name = file.stem().string();
        // The pictures are counted by the gauge's name followed by a dash, so a gauge whose name
        // merely begins with this one is not counted.
        int pictures = 0;
        for (const auto& entry : fs::directory_iterator(dir / "previews"))
            if (entry.path().filename().string().starts_with(name + "-")) ++pictures;
        EXPECT_GE(pictures, 2) << name;  // at rest, and changed
    }
    // Named for what they show.
    for (const char* picture : {"vorn_MP_1-30inHg.png", "qelt_bat_mstr-on.png", "qelt_bat_mstr-off.png",
                                "qelt_bat_mstr-click-battery.toggle.png", "vorn_cowl_flap_pos-50pct.png",
                                "vorn_gear_pos-down.png", "oskxpnd-click-xpdr.digit4.next.png"})
        EXPECT_TRUE(fs::exists(dir / "previews" / picture)) << picture;
    const host::Image panel = readPng(dir / "previews" / "panel.png");
    EXPECT_GT(panel.width, 1000);
    EXPECT_GT(panel.height, 1000);
}

// The cowl flaps opening: the battery on, the switch clicked open, 4 s at 18 ticks a second.
const fs::path kCowlFlaps = fs::path(FIXTURE_SOURCE_DIR) / "cowl-flaps";
// Constants at this level are initialised in the order they are defined, so kCowlFlaps has to stay
// above this one, which is built from it.
const std::string kCowlPanel =
    "--panel " + shellWord(kCowlFlaps / "panel.cfg") + " --gauges " + shellWord(kGauges);

// Binary mode and stream buffer iterators keep every byte, white space included; formatted reading
// would skip it. A file that cannot be opened gives an empty vector.
std::vector<char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As GIF frames hold it, in 256 colours chosen for each frame: no channel of a pixel more than 32 off, and
// on average less than half a step (what the panel has most of comes out nearly exact).
void expectWithinPaletteError(const host::Image& shown, const host::Image& drawn) {
    // The sizes must agree before the loop, which uses one index for both pictures. The assertions
    // are fatal so that nothing is read past the end of the smaller one.
    ASSERT_EQ(shown.width, drawn.width);
    ASSERT_EQ(shown.height, drawn.height);
    int largest = 0;
    double total = 0;
    // Red, green and blue are each compared and alpha is not. The average is therefore taken over
    // three values a pixel: 100 pixels give 300 values, whose differences may add up to 150 at
    // most.
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
        for (const int error : {std::abs(shown.pixels[i].r - drawn.pixels[i].r),
                                std::abs(shown.pixels[i].g - drawn.pixels[i].g),
                                std::abs(shown.pixels[i].b - drawn.pixels[i].b)}) {
            largest = std::max(largest, error);
            total += error;
        }
    EXPECT_LE(largest, 32);
    EXPECT_LE(total / double(3 * drawn.pixels.size()), 0.5);
}

TEST_F(Cli, AnimateDrawsEveryTickOfTheCowlFlapsOpening) {
    const std::string opening = " --scenario " + shellWord(kCowlFlaps / "opening.json");
    // Setting only the battery, with no click and no time passing, gives the state the animation
    // must open with. The full scenario rendered as a still gives the one it must end with.
    std::ofstream(dir / "start.json") << R"({"set": {"battery": "on"}})";
    ASSERT_EQ(run("render " + kCowlPanel + " --scenario start.json -o first.png").status, 0);
    ASSERT_EQ(run("render " + kCowlPanel + opening + " -o last.png").status, 0);
    const host::Image first = readPng(dir / "first.png"), last = readPng(dir / "last.png");

    // The first tick and the 72 of the advance, each shown for its 1/18 s, the delays counted from the start.
    const Run r = run("render " + kCowlPanel + opening + " --animate open.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<char> bytes = readBytes(dir / "open.gif");
    EXPECT_NE(r.out.find("wrote open.gif: 73 frames, 4.06 s, " + std::to_string(bytes.size()) + " bytes\n"),
              std::string::npos)
        << r.out;
    const auto frames = test::decodeGif(bytes);
    ASSERT_EQ(frames.size(), 73u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // GIF counts delays in hundredths of a second, and 1/18 s is 5.56 of them. Each tick's
        // time is rounded from the start and neighbours are subtracted: 0, 6, 11, 17 give delays
        // of 6, 5 and 6. Rounding errors do not add up this way, and 18 ticks last exactly 100.
        const auto hundredths = [](std::size_t tick) { return int(std::lround(double(tick) * 100 / 18)); };
        EXPECT_EQ(frames[i].hundredths, hundredths(i + 1) - hundredths(i)) << "frame " << i;
    }
    expectWithinPaletteError(frames.front().picture, first);
    expectWithinPaletteError(frames.back().picture, last);
    // Small enough to post: after the whole first picture only the boxes that changed, under 2.5 KB a frame
    // (the needle turning and the lever springing back come to about 1.8 KB).
    const std::size_t firstFrame = std::size_t(frames.front().box[2]) * std::size_t(frames.front().box[3]);
    EXPECT_LT(bytes.size(), firstFrame + 72 * 2500) << bytes.size() << " bytes";

    // Six frames a second, lossless: every third tick exactly as drawn, the last until the 73rd tick is up.
    const Run six = run("render " + kCowlPanel + opening + " --animate open.webp --fps 6");
    ASSERT_EQ(six.status, 0) << six.err;
    const auto webp = test::decodeWebp(readBytes(dir / "open.webp"));
    // At 6 frames a second every third of the 18 ticks is kept: ticks 0, 3, 6 and so on to 72,
    // which makes 25 frames.
    ASSERT_EQ(webp.size(), 25u);
    // Frame i lasts until tick 3(i + 1), so frame 0 ends at 167 ms and frame 23 at 4000 ms. The
    // last frame is left out of the loop because only one tick remains for it, ending at 73/18 s,
    // or 4056 ms.
    for (std::size_t i = 0; i + 1 < webp.size(); ++i)
        EXPECT_EQ(webp[i].endMs, int(std::lround(double(3 * (i + 1)) * 1000 / 18))) << "frame " << i;
    EXPECT_EQ(webp.back().endMs, 4056);
    EXPECT_EQ(webp.front().picture, first);
    EXPECT_EQ(webp.back().picture, last);
}

// A copy of a shipped gauge in `folder` with a few pixels of its needle bitmap inverted inside the file.
fs::path withNeedleChanged(const std::string& name, const fs::path& folder) {
    const fs::path file = test::gaugePath(name);
    std::vector<char> bytes = readBytes(file);
    const host::PeFile pe = host::PeFile::read(file);
    // The span owns nothing, so pe is kept in a variable of its own while the needle's bytes are
    // searched for.
    const std::span<const std::uint8_t> needle = pe.findResource(2, 0x1100)->data;  // 24-bit, rows bottom-up
    // The bitmap is located in the file by its content, so no file offset has to be known. char
    // may be signed, in which case a byte of 255 reads as -1 and would not equal the resource's
    // 255; the cast makes the two comparable.
    const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end(),
                                [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
    const auto number = [&](std::size_t offset) {
        std::int32_t value = 0;
        // The number is copied out byte by byte because nothing ensures that the bitmap starts at
        // an address aligned for a 32-bit integer.
        std::memcpy(&value, &*(at + std::ptrdiff_t(offset)), 4);
        return value;
    };
    // In a Windows bitmap header the width is at byte 4 and the height at byte 8.
    const std::int32_t width = number(4), height = number(8);
    // Rows of a Windows bitmap are padded to a multiple of 4 bytes: a row 35 pixels wide has 105
    // bytes and takes up 108.
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    // Eight pixels of the shaft, on its middle row, a third of the way to the tip.
    const std::size_t row = 40 + std::size_t(height / 2) * stride + std::size_t(width / 3) * 3;
    // Inverting changes every one of the 24 bytes whatever it held, so the eight pixels are sure
    // to differ. The file keeps its length and layout.
    for (std::size_t i = 0; i < 8 * 3; ++i) *(at + std::ptrdiff_t(row + i)) = char(~*(at + std::ptrdiff_t(row + i)));
    fs::create_directories(folder);
    // The copy keeps the gauge's file name, so it can stand in for the original wherever a gauge
    // is looked up by name. The shipped file is only read.
    std::ofstream(folder / file.filename(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return folder / file.filename();
}

TEST_F(Cli, DiffFindsABitmapChangedInsideAGaugeFileInEveryState) {
    const fs::path changed = withNeedleChanged("vorn_MP_1", dir / "changed");
    const Run r = run("diff " + gauge("vorn_MP_1") + " " + shellWord(changed) + " -o changes");
    // Status 1 means that differences were found, and the comparison of a gauge with itself below
    // gives 0.
    EXPECT_EQ(r.status, 1) << r.err;
    // The preview's states, each showing the needle: a few pixels of it differ, in a small box.
    const std::regex line(R"((\S+): (\d+) pixels differ, in (\d+),(\d+) (\d+)x(\d+) \(changes/\1\.png\))");
    int states = 0;
    for (auto at = std::sregex_iterator(r.out.begin(), r.out.end(), line); at != std::sregex_iterator(); ++at) {
        const std::smatch& m = *at;
        ++states;
        SCOPED_TRACE(m.str());
        EXPECT_GT(std::stoi(m[2]), 0);
        EXPECT_LE(std::stoi(m[5]) * std::stoi(m[6]), 40 * 40);
        const host::Image picture = readPng(dir / "changes" / (m[1].str() + ".png"));
        // Three faces 256 wide with two gaps of 8 between them make 784.
        EXPECT_EQ(picture.width, 3 * 256 + 2 * 8);  // A, B and the marks, side by side
    }
    EXPECT_EQ(states, 5) << r.out;  // 10, 30, 50 and 70 inHg, and at rest
    EXPECT_NE(r.out.find("\n5 of 5 states differ\n"), std::string::npos) << r.out;

    // The count is the pixels that differ, as the workbench draws the two.
    const auto drawn = [](const fs::path& file) {
        host::Panel panel(file, {test::emptyDir()});
        panel.variables().set(391, 30 * 70.7328);
        return panel.picture();
    };
    // The expected count is worked out here from the two gauges drawn at 30 × 70.7328, so the
    // number the program prints is checked against a comparison made outside it.
    const host::PictureDifference at30 = host::comparePictures(drawn(test::gaugePath("vorn_MP_1")), drawn(changed));
    EXPECT_NE(r.out.find("30inHg: " + std::to_string(at30.pixels) + " pixels differ"), std::string::npos) << r.out;

    const Run same = run("diff " + gauge("vorn_MP_1") + " " + gauge("vorn_MP_1") + " -o nothing");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "10inHg: same\n30inHg: same\n50inHg: same\n70inHg: same\nrest: same\nno states differ\n");
    // The folder named by -o is made even when nothing differs, but no picture is put in it.
    EXPECT_TRUE(fs::is_empty(dir / "nothing"));
}

TEST_F(Cli, DiffComparesPanelsInTheirScenariosAndPictures) {
    // The panel beside a copy whose own folder holds the dial with the changed needle, found before --gauges.
    fs::create_directories(dir / "copy");
    fs::copy_file(kCowlFlaps / "panel.cfg", dir / "copy" / "panel.cfg");
    withNeedleChanged("vorn_cowl_flap_pos", dir / "copy");
    const std::string scenario = " --scenario " + shellWord(kCowlFlaps / "opening.json");
    const std::string panel = shellWord(kCowlFlaps / "panel.cfg");
    // One side is named by its panel.cfg and the other by the folder holding one; both count as
    // panels, so they may be compared. The states are the panel at rest and the scenario, which is
    // called after its file, opening.
    const Run changed = run("diff " + panel + " copy " + scenario + " --gauges " + shellWord(kGauges));
    EXPECT_EQ(changed.status, 1) << changed.err;
    EXPECT_TRUE(changed.out.starts_with("rest: ")) << changed.out;
    EXPECT_NE(changed.out.find("\nopening: "), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("\n2 of 2 states differ\n"), std::string::npos) << changed.out;
    const Run same = run("diff " + panel + " " + panel + scenario + " --gauges " + shellWord(kGauges));
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "rest: same\nopening: same\nno states differ\n");

    // Two pictures as they are.
    ASSERT_EQ(run("render " + gauge("vorn_MP_1") + " --set mp1=30inHg -o a.png").status, 0);
    ASSERT_EQ(run("render " + gauge("vorn_MP_1") + " --set mp1=40inHg -o b.png").status, 0);
    // The expected count and box come from the same two PNG files the program is given, so the
    // text can be compared whole, with no pixel numbers written into the test.
    const host::PictureDifference difference = host::comparePictures(readPng(dir / "a.png"), readPng(dir / "b.png"));
    const host::Box& box = difference.box;
    const Run pictures = run("diff a.png b.png");
    EXPECT_EQ(pictures.status, 1);
    EXPECT_EQ(pictures.out, "picture: " + std::to_string(difference.pixels) + " pixels differ, in " +
                                std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) +
                                "x" + std::to_string(box.height) + "\n1 of 1 states differ\n");
    EXPECT_EQ(run("diff a.png a.png").status, 0);
}

}  // namespace
