// The single-needle dials (engine speed, manifold pressure, cowl flap position):
// the needle shows its bound variable unchanged, the sound library is bound and
// released, and the dial takes no clicks.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// Loads each single-needle dial in turn and compares the state of its needle with the variable
// bound to it. Every test is written once and runs for each row of the dial table, which pairs a
// gauge name with its token. Most tests start the gauge, set variables, run a frame and then read
// element 1, since a new value reaches the needle through a frame.
struct Dial {
    const char* name;
    std::uint32_t token;
};

const Dial kDials[] = {
    {"vorn_RPM_1", 700}, {"vorn_RPM_2", 708}, {"vorn_RPM_3", 716}, {"vorn_RPM_4", 724},
    {"vorn_MP_1", 391},  {"vorn_MP_2", 430},  {"vorn_MP_3", 469},  {"vorn_MP_4", 508},
    {"vorn_cowl_flap_pos", 362},
};

// GoogleTest finds this by overload and prints the name in failure messages instead of the raw
// bytes of the struct.
void PrintTo(const Dial& dial, std::ostream* out) { *out << dial.name; }

class Dials : public testing::TestWithParam<Dial> {};

TEST_P(Dials, NeedleShowsTheBoundValueUnchanged) {
    // Table points, values between and beyond them, negative and very large ones.
    const double values[] = {0.0,   0.25,   1.0,    500.0,   707.328, 1000.0, 1234.5, 2700.0,
                             4951.296, 5000.0, -1.0, -3000.0, 1e9,     -0.5};
    auto gauge = test::load(GetParam().name);
    gauge->start();
    const auto elements = gauge->elements();
    // An assertion that ends the test, because the loop below indexes element 1 directly.
    ASSERT_EQ(elements.size(), 2u);
    for (double v : values) {
        SCOPED_TRACE(v);
        gauge->set(GetParam().token, v);
        gauge->tick();
        // Exact equality is intended: scaling, limiting or rounding would change at least one of
        // these values, such as 707.328 or -3000.
        EXPECT_EQ(gauge->state(elements[1]).value, v);
    }
}

TEST_P(Dials, NeedleReadsOnlyItsOwnVariable) {
    auto gauge = test::load(GetParam().name);
    gauge->start();
    // The dial's own variable is left unset and must read 0, so a needle bound to another dial's
    // token would show 1500.
    for (const Dial& other : kDials)
        if (other.token != GetParam().token) gauge->set(other.token, 1500.0);
    gauge->tick();
    EXPECT_EQ(gauge->state(gauge->elements()[1]).value, 0.0);
}

TEST_P(Dials, NotANumberPassesThrough) {
    auto gauge = test::load(GetParam().name);
    gauge->start();
    gauge->set(GetParam().token, std::numeric_limits<double>::quiet_NaN());
    gauge->tick();
    // NaN is not equal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(gauge->state(gauge->elements()[1]).value));
}

TEST_P(Dials, BindsTheSoundLibraryForItsLifetime) {
    auto gauge = test::load(GetParam().name, test::Sound::Present);
    gauge->start();
    EXPECT_EQ(test::functions(gauge->calls),
              (std::vector<std::string>{"LoadLibraryA", "GetProcAddress", "GetProcAddress"}));
    EXPECT_EQ(gauge->loadedLibraries(), 1u);
    gauge->tick();
    gauge->stop();
    EXPECT_EQ(gauge->loadedLibraries(), 0u);
}

TEST_P(Dials, ClicksDoNothing) {
    auto gauge = test::load(GetParam().name);
    gauge->start();
    // Drops the calls made while starting, so the empty log at the end speaks for the clicks
    // alone.
    gauge->calls.clear();
    const auto before = test::snapshot(*gauge);
    for (auto [x, y] : {std::pair{0, 0}, {131, 124}, {220, 165}, {255, 255}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(gauge->hitTest(x, y), nullptr);
        EXPECT_EQ(gauge->click(x, y).rect, nullptr);
    }
    EXPECT_TRUE(gauge->calls.empty());
    EXPECT_EQ(test::snapshot(*gauge), before);
}

// The gauge name becomes part of the test name, so names must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Members, Dials, testing::ValuesIn(kDials),
                         [](const testing::TestParamInfo<Dial>& info) { return std::string(info.param.name); });

}  // namespace
