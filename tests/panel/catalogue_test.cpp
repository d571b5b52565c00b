// The catalogue's names and units: a value written in display units lands the
// needle on the plate's printed mark for it, and values read back as written.
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "drawing/dial_marks.h"
#include "host/drawing/bitmap.h"
#include "host/panel/catalogue.h"
#include "host/panel/scenario.h"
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
            const double raw = host::parseDisplayValue(variable(dial.variable), text).raw;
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
        EXPECT_NEAR(host::parseDisplayValue(variable(c.variable), c.text).raw, c.raw, 1e-9);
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

// What the aircraft cannot show is set and warned of, naming the range (authors
// try the needles' stops); what the variable's form cannot hold is refused with
// what would do. Both are judged on the value as it lands.
TEST(Catalogue, OutOfRangeIsWarnedOfAndImpossibleIsRefused) {
    struct Case {
        const char* variable;
        const char* text;
        const char* warning;  // "" for none
        const char* refusal;  // "" when accepted
    };
    const Case cases[] = {
        {"mp1", "300inHg", "300 inHg is outside the range of mp1, 10 to 70 inHg", ""},
        {"mp1", "5", "5 inHg is outside the range of mp1, 10 to 70 inHg", ""},
        {"mp1", "70", "", ""},
        {"rpm1", "0", "", ""},  // an engine at rest; its needle stops at 500
        {"rpm1", "3000", "3000 rpm is outside the range of rpm1, 0 to 2700 rpm", ""},
        {"gear.left", "100.001", "", ""},  // lands on 16383
        {"gear.left", "101", "101.001 % is outside the range of gear.left, 0 to 100 %", ""},
        {"dme1", "120", "120 nm is outside the range of dme1, 0 to 99.9 nm", ""},
        {"fuel.left", "150%", "150 % is outside the range of fuel.left, 0 to 100 % of fuel.left.capacity", ""},
        {"nav2", "117.951", "", ""},  // lands on 117.95
        {"nav2", "118.00", "", "NAV2 tunes 108.00 to 117.95 MHz in steps of 0.05 MHz"},
        {"nav2", "107.95", "", "NAV2 tunes 108.00 to 117.95 MHz"},
        {"nav2", "199.999", "", "NAV2 tunes 108.00 to 117.95 MHz"},  // lands on 200.00
        {"nav2", "113.42", "", "NAV2 tunes in steps of 0.05 MHz: 113.40 or 113.45"},
        {"xpdr", "8", "", "four digits 0 to 7, such as 1200"},
        {"xpdr", "1208", "", "four digits 0 to 7, such as 1200"},
        {"mp1", "30inhg", "", "a number in inHg, or 12psf) (did you mean 30inHg?)"},
        {"fuel.left", "80Gal", "", "a number in gal, or 12%) (did you mean 80gal?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.text);
        try {
            const host::ParsedValue parsed = host::parseDisplayValue(variable(c.variable), c.text);
            EXPECT_EQ(std::string(c.refusal), "") << "accepted";
            EXPECT_EQ(parsed.warning.value_or(""), c.warning);
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(c.refusal), "") << error.what();
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }
}

// The raw values the gauges compare with or mark their ends at, for the ends of
// every range but the switches' (off 0, on 1).
struct RangeEnds {
    const char* variable;
    const char* low;
    double lowRaw;
    const char* high;
    double highRaw;
};
const RangeEnds kRangeEnds[] = {
    {"clock", "0", 0, "3600s", 3600 * 18},
    {"nav2", "108.00", 0x0800, "117.95", 0x1795},
    {"nav2.course", "0", 0, "359", 359},
    {"dme1", "0", 0, "99.9nm", 99.9},
    {"dme2", "0", 0, "99.9", 99.9},
    {"xpdr", "0000", 0, "7777", 0x7777},
    {"airspeed", "0", 0, "400kt", 400},
    {"airspeed.max", "40", 5120, "300kt", 38400},
    {"fuel.vx.capacity", "0", 0, "800", 800},
    {"fuel.left.capacity", "0", 0, "800", 800},
    {"fuel.right.capacity", "0", 0, "800", 800},
    {"fuel.right", "0", 0, "800gal", 800},
    {"fuel.left", "0", 0, "800", 800},
    {"fuel.vx", "0", 0, "800", 800},
    {"gear.nose", "0", 0, "100", 16383},
    {"gear.left", "0%", 0, "100%", 16383},
    {"gear.right", "0", 0, "100 %", 16383},
    {"cowlflaps", "0", 0, "100%", 1},
    {"mp1", "10", 707.328, "70inHg", 4951.296},
    {"mp2", "10inHg", 707.328, "70", 4951.296},
    {"mp3", "10", 707.328, "70", 4951.296},
    {"mp4", "10", 707.328, "70", 4951.296},
    {"rpm1", "0", 0, "2700", 2700},
    {"rpm2", "0", 0, "2700rpm", 2700},
    {"rpm3", "0", 0, "2700", 2700},
    {"rpm4", "0", 0, "2700", 2700},
    {"flaps", "0", 0, "50", 50},
};

// The gauges that read each token, loaded alone.
std::map<std::uint32_t, std::filesystem::path> readerOfEachToken() {
    std::map<std::uint32_t, std::filesystem::path> readers;
    for (const auto& entry : std::filesystem::directory_iterator(GAUGE_DIR)) {
        host::Panel panel(entry.path(), {test::emptyDir()});
        for (const auto& [token, names] : panel.readers()) readers.emplace(token, entry.path());
    }
    return readers;
}

// Each end of each range lands exactly on the raw value the gauges compare
// with, reads back as written, and draws what that raw value draws.
TEST(Catalogue, RangeEndsLandOnTheHostsValuesAndDrawAsThey) {
    std::vector<std::tuple<const host::Variable*, std::string, double>> ends;
    std::set<std::string_view> covered;
    for (const RangeEnds& r : kRangeEnds) {
        ends.emplace_back(&variable(r.variable), r.low, r.lowRaw);
        ends.emplace_back(&variable(r.variable), r.high, r.highRaw);
        covered.insert(r.variable);
    }
    for (const host::Variable& v : host::variables()) {
        if (v.format != host::Format::Switch) {
            EXPECT_TRUE(covered.contains(v.name)) << v.name << " has no row";
            continue;
        }
        ends.emplace_back(&v, "off", 0);
        ends.emplace_back(&v, "on", 1);
    }
    const auto readers = readerOfEachToken();
    for (const auto& [v, text, raw] : ends) {
        SCOPED_TRACE(std::string(v->name) + "=" + text);
        const host::ParsedValue parsed = host::parseDisplayValue(*v, text);
        EXPECT_EQ(parsed.raw, raw);
        EXPECT_EQ(parsed.warning, std::nullopt);
        // Display, raw and display again: the text shown is taken back to the same raw value.
        const std::string shown = host::formatDisplayValue(*v, parsed.raw);
        EXPECT_EQ(host::parseDisplayValue(*v, shown).raw, raw) << shown;
        EXPECT_EQ(host::toDisplay(*v, parsed.raw), host::toDisplay(*v, raw));
        if (!readers.contains(v->token)) continue;
        host::Panel typed(readers.at(v->token), {test::emptyDir()}), stored(readers.at(v->token), {test::emptyDir()});
        host::applyAssignments({host::parseAssignment(v->name, text)}, typed.variables());
        stored.variables().set(v->token, raw);
        EXPECT_EQ(typed.picture(), stored.picture()) << readers.at(v->token);
    }
}

// Inside the ranges a value is shown as written, or as it landed on the host's
// grain, and what is shown is taken back to the same raw value.
TEST(Catalogue, DisplayValuesRoundTrip) {
    struct Case {
        const char* variable;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"gear.left", "50", "50.0031 %"},  // 8192: the gear is kept in whole numbers
        {"mp1", "29.92inHg", "29.92 inHg"},      {"mp4", "25.5", "25.5 inHg"},
        {"cowlflaps", "33.3%", "33.3 %"},        {"clock", "1.5", "1.5 s"},
        {"clock", "0.1", "0.111111 s"},          // 2 ticks
        {"airspeed.max", "250.5", "250.5 kt"},   {"nav2", "113.45", "113.45 MHz"},
        {"xpdr", "4521", "4521"},                {"dme1", "12.7", "12.7 nm"},
        {"flaps", "10", "10 deg"},               {"nav2.course", "180.4", "180 deg"},
        {"rpm1", "2350", "2350 rpm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.typed);
        const host::Variable& v = variable(c.variable);
        const double raw = host::parseDisplayValue(v, c.typed).raw;
        EXPECT_EQ(host::formatDisplayValue(v, raw), c.shown);
        EXPECT_EQ(host::parseDisplayValue(v, c.shown).raw, raw);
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
