// The deice panel: seven switches, each sending its key event and then playing
// the click sound; levers that follow their own variables; and a GaugeCallback
// that only keeps the once-only flag.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::CallLog;
using host::HostCall;

// Clicks each of the seven deice switches and checks the host calls that follow, then checks the
// levers apart from the clicks. One table gives every switch its variable, click box and key
// event, and its order also fixes which mouse rectangle and which lever element belong to it. The
// click tests run inside a temporary working directory, because the sound file is named by a
// relative path. Snapshots taken before and after a call show that the gauge's own state did not
// change.
struct Box {
    int x, y, width, height;
};

struct Switch {
    const char* label;
    std::uint32_t token;
    Box clickBox;
    std::uint32_t keyEvent;
};

// The order is part of the test: entry k must match mouse rectangle 1 + k and element 1 + k.
// Moving a row breaks both lookups.
const Switch kSwitches[] = {
    {"AIRFOIL", 905, {7, 1, 54, 93}, 66337},   {"PROP", 904, {63, 0, 49, 94}, 66338},
    {"PITOT", 13, {113, 0, 53, 94}, 65858},    {"CARB 1", 883, {167, 0, 50, 94}, 66484},
    {"CARB 2", 884, {219, 0, 46, 94}, 66485},  {"CARB 3", 885, {266, 0, 47, 95}, 66486},
    {"CARB 4", 886, {315, 0, 55, 94}, 66487},
};

// The Windows flags SND_FILENAME (0x20000) and SND_ASYNC (0x1) together: the name is a file path
// and the call returns without waiting for the sound.
constexpr std::uint32_t kSoundFileAsync = 0x20001;

// The host's working directory, with or without sound\click.wav in it, for the
// life of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(bool withClickSound) {
        // A writable array, because mkdtemp replaces the six X characters in place to make a
        // unique directory name.
        char pattern[] = "/tmp/deice-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        if (withClickSound) {
            std::filesystem::create_directories(dir_ / "sound");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before a click looks for it.
            std::ofstream(dir_ / "sound" / "click.wav") << "RIFF";
        }
        // Must be read before the change of directory, since the destructor returns to this path.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~WorkingDirectory() {
        // Leaves the directory before deleting it, so the process is not left in a directory that
        // no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_, previous_;
};

class Deice : public testing::Test {
protected:
    std::unique_ptr<host::LoadedGauge> gauge = test::load("PropOSKdeice");
    double leverFrame(std::size_t k) const { return gauge->state(gauge->elements().at(1 + k)).value; }
};

// The sound goes out after the key event; a missing file changes nothing but
// PlaySoundA's own result.
TEST_F(Deice, EachSwitchSendsItsEventThenPlaysTheClick) {
    gauge->start();
    gauge->tick();
    for (const bool soundPresent : {true, false}) {
        const WorkingDirectory directory(soundPresent);
        for (std::size_t k = 0; k < std::size(kSwitches); ++k) {
            const Switch& s = kSwitches[k];
            const Box& b = s.clickBox;
            // First pixel, last pixel and middle of the box; for AIRFOIL these are (7, 1), (60,
            // 93) and (34, 47).
            const std::pair<int, int> points[] = {{b.x, b.y},
                                                  {b.x + b.width - 1, b.y + b.height - 1},
                                                  {b.x + b.width / 2, b.y + b.height / 2}};
            for (const auto& [x, y] : points) {
                SCOPED_TRACE(testing::Message() << s.label << " at (" << x << ", " << y << "), sound file "
                                                << (soundPresent ? "present" : "missing"));
                gauge->calls.clear();
                const auto before = test::snapshot(*gauge);
                const host::Click click = gauge->click(x, y, 0xffffffff);
                EXPECT_EQ(click.rect, gauge->mouseList() + 1 + k);
                EXPECT_EQ(click.result, 0);
                // Comparing the whole log in order proves that the key event goes first. The last
                // field is the result of PlaySoundA, 1 with the file present and 0 without it.
                EXPECT_EQ(gauge->calls, (CallLog{{"sendKeyEvent", {s.keyEvent, 0}, {}, 0},
                                                 {"PlaySoundA", {0, kSoundFileAsync}, "sound\\click.wav",
                                                  soundPresent}}));
                EXPECT_EQ(test::snapshot(*gauge), before);
            }
        }
    }
}

TEST_F(Deice, AClickInAGapOrAtTheEdgesDoesNothing) {
    // Columns just outside the boxes: AIRFOIL ends at 60 and PROP starts at 63, so 61 and 62 hit
    // nothing. The last three points lie just above or below a box, as AIRFOIL covers rows 1 to
    // 93.
    const std::pair<int, int> points[] = {{0, 40},   {6, 40},   {61, 40},  {62, 40},  {112, 40}, {166, 40},
                                          {217, 40}, {218, 40}, {265, 40}, {313, 40}, {314, 40}, {370, 40},
                                          {374, 40}, {30, 0},   {30, 94},  {240, 94}};
    gauge->start();
    gauge->tick();
    test::expectClicksDoNothing(*gauge, points);
}

// A click alone moves no lever; a variable at 1 turns only its own lever up.
TEST_F(Deice, EachLeverFollowsOnlyItsOwnVariable) {
    const WorkingDirectory directory(false);
    gauge->start();
    for (std::size_t on = 0; on < std::size(kSwitches); ++on) {
        SCOPED_TRACE(kSwitches[on].label);
        // Clears the variable that the previous round left at 1, so that exactly one lever can be
        // up.
        for (const Switch& s : kSwitches) gauge->set(s.token, 0);
        // The frame after this click must still show every lever down, which proves that the click
        // did not move it.
        gauge->click(kSwitches[on].clickBox.x, kSwitches[on].clickBox.y);
        gauge->tick();
        for (std::size_t k = 0; k < std::size(kSwitches); ++k) EXPECT_EQ(leverFrame(k), 0.0);
        gauge->set(kSwitches[on].token, 1);
        gauge->tick();
        for (std::size_t k = 0; k < std::size(kSwitches); ++k) EXPECT_EQ(leverFrame(k), k == on ? 1.0 : 0.0);
    }
}

// Flag only: no sound library, no variables, nothing but code 10's flag.
TEST_F(Deice, TheGaugeCallbackOnlyKeepsTheOnceOnlyFlag) {
    // The flag is the 32-bit word 0xc4 bytes past the start of the header. The pointer stays valid
    // while the gauge is loaded, so each read sees the current value.
    const auto* firstDrawFlag =
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(gauge->header()) + 0xc4);
    for (std::uint32_t code = 0; code <= 13; ++code) {
        if (code == 10) continue;
        SCOPED_TRACE(code);
        const auto before = test::snapshot(*gauge);
        gauge->sendServiceCode(code);
        EXPECT_EQ(test::snapshot(*gauge), before);
    }
    EXPECT_EQ(*firstDrawFlag, 0u);
    gauge->sendServiceCode(10);
    EXPECT_EQ(*firstDrawFlag, 1u);
    // Taken after the flag is set, so a second code 10 must leave everything as it is, the flag
    // included.
    const auto before = test::snapshot(*gauge);
    gauge->sendServiceCode(10);
    EXPECT_EQ(test::snapshot(*gauge), before);
    EXPECT_TRUE(gauge->calls.empty());
}

}  // namespace
