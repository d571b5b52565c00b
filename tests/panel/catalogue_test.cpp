// The catalogue's names and units: a value written in display units lands the
// needle on the plate's printed mark for it, and values read back as written.
#include <set>

#include <gtest/gtest.h>

#include "drawing/dial_marks.h"
#include "host/drawing/bitmap.h"
#include "host/panel/catalogue.h"
#include "support.h"

namespace {

const host::Variable& variable(const char* name) {
    const host::Variable* found = host::findVariable(name);
    if (found == nullptr) throw std::logic_error(std::string("no variable ") + name);
    return *found;
}

TEST(Catalogue, ADisplayValueLandsTheNeedleOnItsPrintedMark) {
    struct Dial {
        const char* gauge;
        const char* variable;
        std::vector<const char*> printed;  // as a person writes them, with or without the unit
    };
    const Dial dials[] = {
        {"vorn_MP_1", "mp1", {"10", "20inHg", "30inHg", "40", "50inHg", "60", "70"}},
        {"vorn_MP_4", "mp4", {"30inHg"}},
        {"vorn_RPM_1", "rpm1", {"500", "1000rpm", "1500", "2000", "2500rpm"}},
        {"vorn_cowl_flap_pos", "cowlflaps", {"0%", "100"}},  // printed 1 (SHUT) to 8 (OPEN)
        {"PropOSKflaps", "flaps", {"0", "20deg", "30", "40", "50deg"}},
        {"vorn_ASI", "airspeed", {"100", "200kt", "300", "400kt"}},
    };
    for (const Dial& dial : dials) {
        auto gauge = test::load(dial.gauge);
        const host::Image plate = host::loadBitmap(gauge->image().file(), gauge->root()->bitmapId);
        const auto& needle = *reinterpret_cast<const NeedleElement*>(gauge->elements().back());
        ASSERT_EQ(needle.variable.token, variable(dial.variable).token) << dial.gauge;
        for (const char* text : dial.printed) {
            const double raw = host::parseDisplayValue(variable(dial.variable), text);
            EXPECT_TRUE(test::markFor(*gauge, plate, needle, raw)) << dial.gauge << " at " << text;
        }
    }
}

TEST(Catalogue, ValuesReadBackAsWritten) {
    struct Case {
        const char* variable;
        const char* text;
        double raw;
        const char* shown;
    };
    const Case cases[] = {
        {"mp1", "30inHg", 30 * 70.7328, "30 inHg"},
        {"mp1", "2121.984psf", 2121.984, "30 inHg"},
        {"nav2", "113.40", 0x1340, "113.40 MHz"},
        {"nav2", "108.05", 0x0805, "108.05 MHz"},
        {"nav2", "117.95", 0x1795, "117.95 MHz"},
        {"xpdr", "1200", 0x1200, "1200"},
        {"xpdr", "7777", 0x7777, "7777"},
        {"xpdr", "0000", 0, "0000"},
        {"battery", "on", 1, "on"},
        {"battery", "off", 0, "off"},
        {"gear.left", "100", 16383, "100 %"},
        {"cowlflaps", "50%", 0.5, "50 %"},
        {"airspeed.max", "300kt", 38400, "300 kt"},
        {"airspeed.max", "38400kt/128", 38400, "300 kt"},
        {"dme1", "12.5nm", 12.5, "12.5 nm"},
        {"clock", "2s", 36, "2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.text);
        EXPECT_NEAR(host::parseDisplayValue(variable(c.variable), c.text), c.raw, 1e-9);
        EXPECT_EQ(host::formatDisplayValue(variable(c.variable), c.raw), c.shown);
    }
}

TEST(Catalogue, BadValuesSayWhatTheVariableTakes) {
    const std::pair<const char*, const char*> cases[] = {
        {"xpdr", "1280"}, {"xpdr", "120"}, {"nav2", "13.40"}, {"battery", "maybe"}, {"mp1", "30psi"}, {"rpm1", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + text);
        try {
            host::parseDisplayValue(variable(name), text);
            FAIL() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("is not a value for ") + name), std::string::npos)
                << error.what();
        }
    }
}

// Every key event answers on a catalogued variable, and names are unique: the
// tables are what everything else is derived from.
TEST(Catalogue, KeyEventsAnswerOnCataloguedVariablesAndNamesAreUnique) {
    std::set<std::string_view> names;
    for (const host::Variable& v : host::variables()) EXPECT_TRUE(names.insert(v.name).second) << v.name;
    for (const host::KeyEvent& e : host::keyEvents()) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_NE(host::findVariable(e.token), nullptr) << e.name;
        EXPECT_FALSE(host::describeEffect(e).empty());
    }
}

}  // namespace
