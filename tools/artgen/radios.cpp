// The three radio heads: transponder, NAV2 receiver and DME. Each carries its face, its strips
// with their window bitmaps, and its lever and knob pictures with their second frames.
#include <string>

#include "canvas.hpp"
#include "families.hpp"
#include "lettering.hpp"
#include "radio_parts.hpp"

namespace {

using namespace radio;

// The fraction strip's cells are 662 / 20 = 33.1 rows.
constexpr int cellPitch = 33;  // the digit strips' cells; the fraction strip's are a little taller
constexpr int drumWidth = 25;
constexpr unsigned faceId = 1000, digitStripId = 1005, fractionStripId = 1010, knobStripId = 2010;
constexpr unsigned downLeverId = 2000, upLeverId = 2003;
// So strip 1005 has its window at 1008, 1010 at 1013 and 2010 at 2013.
constexpr unsigned windowOffset = 3;  // a strip's window bitmap follows it, as does an icon's second frame

std::string digit(int k) { return std::to_string(k); }

// The up picture's id is the down picture's plus 3, the second frame of the same lever.
void writeLevers(const GaugeArt& art) {
    art.write8(downLeverId, leverBitmap(1));
    art.write8(upLeverId, leverBitmap(-1));
}

// The window is one knob picture in size, so it shows a single picture of the twelve.
void writeKnobs(const GaugeArt& art) {
    art.write8(knobStripId, knobStrip());
    art.write8(knobStripId + windowOffset, window(knobSize, knobSize));
}

void label(cairo_t* cr, const char* s, Point at, Anchor anchor = Anchor::centre) {
    text(cr, s, at, captionSize, anchor);
}

// Paints the face with all its fixed parts first, then writes it with the strips and pictures the
// host moves over it. The other two heads follow the same order.
void transponder(const Output& out) {
    constexpr int drumX[] = {110, 137, 164, 191}, drumY = 15, drumH = 37;
    constexpr int knobX[] = {84, 126, 168, 209}, knobY = 59;
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    faceplate(cr);
    text(cr, "ATC", {40, 30}, 20);
    // One frame spans all four drums: 191 + 25 - 110 = 106 px. The drums stand 27 px apart and are
    // 25 wide, so 2 px of the frame's drum colour shows between them.
    windowFrame(cr, drumX[0], drumY, drumX[3] + drumWidth - drumX[0], drumH);
    for (int x : knobX) knobRecess(cr, knobCentre(x, knobY));
    // Three mode levers, painted: they are not worked from this head.
    const struct {
        const char* name;
        double x;
        int direction;
    } modes[] = {{"OFF", 18, 1}, {"STBY", 48, -1}, {"TEST", 78, 1}};
    for (const auto& m : modes) {
        paintedLever(cr, {m.x, 111}, m.direction);
        label(cr, m.name, {m.x, 133});
    }

    // Opened before the first write, because its constructor clears the folder.
    const GaugeArt art = out.gauge("oskxpnd", Numbering::decimal);
    art.write8(faceId, c.opaque());
    // Eight cells, 0 to 7, since a transponder code has only octal digits.
    art.write8(digitStripId, digitStrip(drumWidth, 8 * cellPitch, 8, drumH, digit));
    art.write8(digitStripId + windowOffset, window(drumWidth, drumH));
    writeLevers(art);
    writeKnobs(art);
}

// Two separate drum windows with a decimal point between them: megahertz on the left, a two-figure
// fraction on the right.
void nav2(const Output& out) {
    constexpr int mhzX = 116, secondMhzX = 140, fractionX = 181, drumY = 14, drumH = 37, fractionW = 49;
    constexpr int fixedOneX = 91;
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    faceplate(cr);
    text(cr, "NAV 2", {40, 30}, 18);
    // The hundreds figure is always 1: painted in front of the two megahertz drums.
    windowFrame(cr, fixedOneX, drumY, secondMhzX + drumWidth - fixedOneX, drumH);
    // Centred at (103.5, 32.5), in the 25 px ahead of the first drum and at the height where a
    // drum's figure rests.
    drumFigure(cr, "1", {fixedOneX + (mhzX - fixedOneX) / 2.0, drumY + drumH / 2.0});
    // Halfway between 165 and 181 is 173. The frames reach 4 px out from each window, so the dot
    // of radius 2.2 sits on the 8 px of plate left between them.
    decimalPoint(cr, {(secondMhzX + drumWidth + fractionX) / 2.0, drumY + drumH - 4.0});
    windowFrame(cr, fractionX, drumY, fractionW, drumH);
    knobRecess(cr, knobCentre(117, 63));
    knobRecess(cr, knobCentre(192, 63));

    // Kept as points because the rings and the captions below are both placed from them.
    const Point offLever = leverMount(53, 100), identLever = leverMount(137, 100), course = knobCentre(218, 111);
    leverRing(cr, offLever);
    leverRing(cr, identLever);
    knobRecess(cr, course);
    // The caption's anchor is 13 px from the bush centre, beyond the ring's outer radius of 8.5.
    label(cr, "OFF", {offLever.x - 13, offLever.y}, Anchor::right);
    label(cr, "IDENT", {identLever.x - 13, identLever.y}, Anchor::right);
    label(cr, "OBS", {course.x - 20, course.y}, Anchor::right);

    const GaugeArt art = out.gauge("osknav2", Numbering::decimal);
    art.write8(faceId, c.opaque());
    art.write8(digitStripId, digitStrip(drumWidth, 10 * cellPitch, 10, drumH, digit));
    art.write8(digitStripId + windowOffset, window(drumWidth, drumH));
    // Twenty cells, 00 to 95, spread evenly over the strip's 662 rows.
    art.write8(fractionStripId, digitStrip(fractionW, 662, 20, drumH, [](int k) {
                   // Both figures are built by hand to keep the leading zero: k = 1 gives 05, k =
                   // 7 gives 35 and k = 19 gives 95.
                   const int v = 5 * k;
                   return std::string(1, char('0' + v / 10)) + char('0' + v % 10);
               }));
    art.write8(fractionStripId + windowOffset, window(fractionW, drumH));
    writeLevers(art);
    writeKnobs(art);
}

// Has no knobs, so it writes no knob strip, but adds a second pair of lever pictures for the
// selector.
void dme(const Output& out) {
    // The window is 35 px tall here, not 37, so the same 330 px strip travels 295 and its figures
    // must be centred afresh; the transponder's and NAV2's strips cannot be reused.
    constexpr int tensX = 112, unitsX = 139, tenthsX = 183, drumY = 14, drumH = 35;
    // The lower id holds the up picture, the reverse of 2000 and 2003.
    constexpr unsigned selectorUpId = 3000, selectorDownId = 3003;
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    faceplate(cr);
    text(cr, "DME", {38, 30}, 20);
    windowFrame(cr, tensX, drumY, unitsX + drumWidth - tensX, drumH);
    decimalPoint(cr, {(unitsX + drumWidth + tenthsX) / 2.0, drumY + drumH - 4.0});
    windowFrame(cr, tenthsX, drumY, drumWidth, drumH);
    label(cr, "NM", {tenthsX + drumWidth + 10, drumY + drumH / 2.0}, Anchor::left);

    const Point power = leverMount(51, 100), selector = leverMount(192, 100);
    leverRing(cr, power);
    leverRing(cr, selector);
    label(cr, "OFF", {power.x - 13, power.y + 9}, Anchor::right);
    label(cr, "RADIO", {selector.x - 13, selector.y}, Anchor::right);
    label(cr, "1", {selector.x + 12, selector.y - 10}, Anchor::left);
    label(cr, "2", {selector.x + 12, selector.y + 10}, Anchor::left);

    const GaugeArt art = out.gauge("oskdme", Numbering::decimal);
    art.write8(faceId, c.opaque());
    // One strip and one window are written for the three drum positions, all 25 px wide.
    art.write8(digitStripId, digitStrip(drumWidth, 10 * cellPitch, 10, drumH, digit));
    art.write8(digitStripId + windowOffset, window(drumWidth, drumH));
    writeLevers(art);
    art.write8(selectorUpId, leverBitmap(-1));
    art.write8(selectorDownId, leverBitmap(1));
}

}  // namespace

// Each head has its own folder, so the order of the calls does not matter.
void drawRadios(const Output& out) {
    transponder(out);
    nav2(out);
    dme(out);
}
