// Labels over pictures: small letters with their tails below the line, so an
// event name reads as written, and names wrapped at their dots to fit a box.
#include <gtest/gtest.h>

#include "host/drawing/label.h"

namespace {

constexpr host::Pixel kInk{255, 200, 0, 255}, kPaper{24, 32, 60, 255};

// The lowest row with ink, for one character on its label.
int lowestInk(char c) {
    host::Image canvas(20, 20, kPaper);
    host::drawLabel(canvas, 0, 0, {std::string(1, c)}, kInk, kPaper);
    int lowest = -1;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.at(x, y) == kInk) lowest = y;
    return lowest;
}

// flaps.up must not read flaPs.uP: g, j, p, q and y hang below the line the others stand on.
TEST(Label, DescendersHangBelowTheLine) {
    const int line = lowestInk('a');
    for (char c = 'a'; c <= 'z'; ++c) {
        const bool hangs = std::string_view("gjpqy").find(c) != std::string_view::npos;
        EXPECT_EQ(lowestInk(c) > line, hangs) << c;
    }
    for (const char c : std::string_view("0123456789.#bdfhklt")) EXPECT_EQ(lowestInk(c), line) << c;
}

TEST(Label, NamesWrapAtTheirDotsToFitAWidth) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"battery.toggle", 400, {"battery.toggle"}},
        {"light.landing.deploy.toggle", 62, {"light.", "landing.", "deploy.", "toggle"}},
        {"light.landing.deploy.toggle", 90, {"light.landing.", "deploy.toggle"}},
        {"xpdr.digit1.next", 40, {"xpdr.", "digit1.", "next"}},
        {"no key event", 40, {"no key", "event"}},
        {"nav2.fraction.down", 30, {"nav2.", "frac", "tion.", "down"}},  // a word broken where it alone is wider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        const std::vector<std::string> lines = host::wrapLabel(c.text, c.width);
        EXPECT_EQ(lines, c.lines);
        EXPECT_LE(host::labelWidth(lines), std::max(c.width, host::labelWidth({"m"})));
    }
}

}  // namespace
