// The boom warning light, and its agreement with the refuelling boom switch:
// both show the boom state of token 869.
#include <cstdint>

#include <gtest/gtest.h>

#include "support.h"

namespace {

constexpr std::uint32_t kBoomState = 869;

double shownFrame(host::LoadedGauge& gauge, double boomState) {
    gauge.set(kBoomState, boomState);
    gauge.tick();
    return gauge.state(gauge.elements().at(1)).value;
}

// Frame 0: switch lever up (RETRACT), green RETRACTED lit; frame 1: lever down
// (EXTEND), red EXTENDED lit.
TEST(BoomWarning, TheLampAndTheSwitchFollowTheBoomState) {
    auto lamp = test::load("vorn_boom_warning");
    auto boomSwitch = test::load("vorn_refuel_boom");
    lamp->start();
    boomSwitch->start();
    for (double state : {0.0, 1.0, 0.0}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(shownFrame(*lamp, state), state);
        EXPECT_EQ(shownFrame(*boomSwitch, state), state);
    }
}

TEST(BoomWarning, ClicksDoNothing) {
    auto lamp = test::load("vorn_boom_warning");
    lamp->start();
    lamp->tick();
    lamp->calls.clear();
    const auto before = test::snapshot(*lamp);
    for (int x = 0; x < 156; x += 5) {
        for (int y = 0; y < 112; y += 5) {
            EXPECT_EQ(lamp->click(x, y).rect, nullptr);
        }
    }
    EXPECT_TRUE(lamp->calls.empty());
    EXPECT_EQ(test::snapshot(*lamp), before);
}

// Variant 1: the sound library from code 4 to code 12, nothing at code 6.
TEST(BoomWarning, CarriesTheSoundBindingCallback) {
    auto lamp = test::load("vorn_boom_warning", test::Sound::Present);
    lamp->start();
    lamp->tick();
    EXPECT_EQ(test::functions(lamp->calls),
              (std::vector<std::string>{"LoadLibraryA", "GetProcAddress", "GetProcAddress"}));
    EXPECT_EQ(lamp->loadedLibraries(), 1u);
    lamp->stop();
    EXPECT_EQ(lamp->loadedLibraries(), 0u);
}

}  // namespace
