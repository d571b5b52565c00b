// The lever switches (landing light deploy, taxi light, panel light, refuelling
// boom): their click areas, the gaps between them and the lever that follows
// the host's variable.
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using host::CallLog;
using host::HostCall;

struct Box {
    int x, y, width, height;
};

struct Member {
    const char* name;
    std::uint32_t token;
    std::uint32_t keyEvent;
    std::vector<Box> areas;                 // in mouse-list order, after the tooltip
    std::vector<std::pair<int, int>> gaps;  // points on the 68 x 125 face that no area covers
};

const Member kMembers[] = {
    {"vorn_light_deploy", 903, 66482, {{2, 1, 64, 64}, {0, 70, 63, 54}},
     {{30, 65}, {30, 69}, {1, 10}, {66, 10}, {63, 100}, {30, 124}}},
    {"vorn_taxi_light", 369, 66240, {{3, 2, 58, 117}}, {{2, 50}, {61, 50}, {30, 1}, {30, 119}, {0, 0}, {67, 124}}},
    {"vorn_panel_light", 10, 65750, {{2, 3, 63, 59}, {2, 84, 63, 38}},
     {{30, 62}, {30, 83}, {1, 30}, {65, 30}, {30, 2}, {30, 122}}},
    {"vorn_refuel_boom", 869, 66391, {{1, 2, 63, 119}}, {{0, 50}, {64, 50}, {30, 1}, {30, 121}, {67, 124}}},
};

void PrintTo(const Member& member, std::ostream* out) { *out << member.name; }

constexpr std::size_t kFirstArea = 2;  // parent, tooltip, then the click areas

HostCall keyEvent(std::uint32_t event) { return {"sendKeyEvent", {event, 0}, {}, 0}; }

std::vector<std::pair<int, int>> cornersAndCentre(const Box& b) {
    return {{b.x, b.y},
            {b.x + b.width - 1, b.y},
            {b.x, b.y + b.height - 1},
            {b.x + b.width - 1, b.y + b.height - 1},
            {b.x + b.width / 2, b.y + b.height / 2}};
}

class LeverSwitch : public testing::TestWithParam<Member> {
protected:
    std::unique_ptr<host::LoadedGauge> gauge = test::load(GetParam().name);
    ElementHeader* lever() const { return gauge->elements().at(1); }
    double leverFrame() const { return gauge->state(lever()).value; }
};

// Both halves of a two-area switch send the same event: the host toggles.
TEST_P(LeverSwitch, EveryAreaSendsTheKeyEventOnceWithValue0) {
    const Member& member = GetParam();
    gauge->start();
    gauge->tick();
    for (std::size_t area = 0; area < member.areas.size(); ++area) {
        for (const auto& [x, y] : cornersAndCentre(member.areas[area])) {
            SCOPED_TRACE(testing::Message() << "area " << area << " at (" << x << ", " << y << ")");
            gauge->calls.clear();
            const auto before = test::snapshot(*gauge);
            const host::Click click = gauge->click(x, y, 0xffffffff);
            EXPECT_EQ(click.rect, gauge->mouseList() + kFirstArea + area);
            EXPECT_EQ(click.result, 0);
            EXPECT_EQ(gauge->calls, CallLog{keyEvent(member.keyEvent)});
            EXPECT_EQ(test::snapshot(*gauge), before);
        }
    }
}

TEST_P(LeverSwitch, AClickInAGapOrBesideTheAreasDoesNothing) {
    gauge->start();
    test::expectClicksDoNothing(*gauge, GetParam().gaps);
}

// The click moves nothing; the lever shows whatever the host's variable holds,
// values other than 0 and 1 included.
TEST_P(LeverSwitch, TheLeverChangesOnlyWithTheVariable) {
    const Member& member = GetParam();
    const Box& area = member.areas.front();
    gauge->start();
    for (double value : {0.0, 1.0, 0.0, 0.5, 7.0}) {
        SCOPED_TRACE(value);
        gauge->set(member.token, value);
        gauge->tick();
        EXPECT_EQ(leverFrame(), value);
        gauge->click(area.x, area.y);
        gauge->tick();
        EXPECT_EQ(leverFrame(), value);
    }
}

// Variant 1: the sound library from code 4 to code 12, nothing at code 6.
TEST_P(LeverSwitch, CarriesTheSoundBindingCallback) {
    auto bound = test::load(GetParam().name, test::Sound::Present);
    bound->start();
    EXPECT_EQ(bound->loadedLibraries(), 1u);
    bound->tick();
    EXPECT_EQ(test::functions(bound->calls), (std::vector<std::string>{"LoadLibraryA", "GetProcAddress",
                                                                        "GetProcAddress"}));
    bound->stop();
    EXPECT_EQ(bound->loadedLibraries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Members, LeverSwitch, testing::ValuesIn(kMembers),
                         [](const testing::TestParamInfo<Member>& info) { return std::string(info.param.name); });

}  // namespace
