// The single-needle dials (engine speed, manifold pressure, cowl flap position):
// the needle shows its bound variable unchanged, the sound library is bound and
// released, and the dial takes no clicks.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// The name serves twice: it picks the gauge to load and becomes the suffix of the test's name, so
// it may hold only letters, digits and underscores.
struct Dial {
    const char* name;
    std::uint32_t token;
};

// Tokens must differ between rows: NeedleReadsOnlyItsOwnVariable tells the other dials by token,
// and would leave a row sharing this dial's token unset.
const Dial kDials[] = {
    {"vorn_RPM_1", 700}, {"vorn_RPM_2", 708}, {"vorn_RPM_3", 716}, {"vorn_RPM_4", 724},
    {"vorn_MP_1", 391},  {"vorn_MP_2", 430},  {"vorn_MP_3", 469},  {"vorn_MP_4", 508},
    {"vorn_cowl_flap_pos", 362},
};

// GoogleTest finds this by argument-dependent lookup and prints the dial's name in failures
// instead of the struct's raw bytes.
void PrintTo(const Dial& dial, std::ostream* out) { *out << dial.name; }

class Dials : public testing::TestWithParam<Dial> {};

TEST_P(Dials, NeedleShowsTheBoundValueUnchanged) {
    // Table points, values between and beyond them, negative and very large ones.
    const double values[] = {0.0,   0.25,   1.0,    500.0,   707.328, 1000.0, 1234.5, 2700.0,
                             4951.296, 5000.0, -1.0, -3000.0, 1e9,     -0.5};
    auto panel = test::load(GetParam().name);
    panel->start();
    const auto elements = panel->elements();
    // An ASSERT, because elements[1], the needle, is indexed below.
    ASSERT_EQ(elements.size(), 2u);
    for (double v : values) {
        SCOPED_TRACE(v);
        panel->set(GetParam().token, v);
        panel->frame();
        // Compared exactly, not nearly: any scaling, rounding or clamping to the dial's range,
        // such as -3000 becoming 0, fails here.
        EXPECT_EQ(panel->state(elements[1]).value, v);
    }
}

TEST_P(Dials, NeedleReadsOnlyItsOwnVariable) {
    auto panel = test::load(GetParam().name);
    panel->start();
    // This dial's own variable is never set, so its needle must stay at 0 while the others' read
    // 1500.
    for (const Dial& other : kDials)
        if (other.token != GetParam().token) panel->set(other.token, 1500.0);
    panel->frame();
    EXPECT_EQ(panel->state(panel->elements()[1]).value, 0.0);
}

TEST_P(Dials, NotANumberPassesThrough) {
    auto panel = test::load(GetParam().name);
    panel->start();
    panel->set(GetParam().token, std::numeric_limits<double>::quiet_NaN());
    panel->frame();
    // NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(panel->state(panel->elements()[1]).value));
}

TEST_P(Dials, BindsTheSoundLibraryForItsLifetime) {
    auto panel = test::load(GetParam().name, test::Sound::Present);
    panel->start();
    EXPECT_EQ(test::functions(panel->calls),
              (std::vector<std::string>{"LoadLibraryA", "GetProcAddress", "GetProcAddress"}));
    EXPECT_EQ(panel->loadedLibraries(), 1u);
    panel->frame();
    panel->stop();
    EXPECT_EQ(panel->loadedLibraries(), 0u);
}

TEST_P(Dials, ClicksDoNothing) {
    auto panel = test::load(GetParam().name);
    panel->start();
    // Drops what start recorded, so that any call left at the end came from a click.
    panel->calls.clear();
    const auto before = test::snapshot(*panel);
    for (auto [x, y] : {std::pair{0, 0}, {131, 124}, {220, 165}, {255, 255}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(panel->hitTest(x, y), nullptr);
        EXPECT_EQ(panel->click(x, y).rect, nullptr);
    }
    EXPECT_TRUE(panel->calls.empty());
    EXPECT_EQ(test::snapshot(*panel), before);
}

INSTANTIATE_TEST_SUITE_P(Members, Dials, testing::ValuesIn(kDials),
                         [](const testing::TestParamInfo<Dial>& info) { return std::string(info.param.name); });

}  // namespace
