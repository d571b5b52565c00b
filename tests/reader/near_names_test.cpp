// Suggestions for names that were not found.
#include <gtest/gtest.h>

#include "host/reader/near_names.h"

namespace {

const std::vector<std::string> kKnown = {"vorn_RPM_1", "vorn_RPM_2", "vorn_ASI", "mp1", "mp2", "battery", "inHg"};

TEST(NearNames, SuggestTheNearestKnownNames) {
    // An answer begins with a space, so it can follow a message directly, and is empty when
    // nothing is near. vorn_RPM1 is one insertion from vorn_RPM_1, and a changed digit more from
    // vorn_RPM_2.
    const struct {
        const char* wanted;
        std::string answer;
    } cases[] = {
        {"vorn_RPM1", " (did you mean vorn_RPM_1 or vorn_RPM_2?)"},
        {"VORN_asi", " (did you mean vorn_ASI?)"},  // case alone: the nearest of all
        {"MP1", " (did you mean mp1 or mp2?)"},
        {"inhg", " (did you mean inHg?)"},
        {"batery", " (did you mean battery?)"},
        {"bttaery", " (did you mean battery?)"},  // a swap and a slip
        {"airspeed", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host::didYouMean(c.wanted, kKnown), c.answer) << c.wanted;
}

TEST(NearNames, ExactMatchInAnotherCaseComesFirst) {
    // Case aside, Mp2 is mp2 itself, while mp1 is still a digit away.
    EXPECT_EQ(host::nearNames("Mp2", kKnown).front(), "mp2");
    EXPECT_TRUE(host::nearNames(std::string(10000, 'x'), kKnown).empty());
}

}  // namespace
