/*
 * Draws what the radio heads have in common, in two forms: parts painted straight onto a face, and
 * separate bitmaps laid over it. Both forms use the same radii, bush point and figure height, so a
 * knob or lever bitmap repeats the ring already painted on the face at the same place. Positions
 * come in as an element's top left corner and are turned into centres by knobCentre and
 * leverMount. Painting order matters throughout, since later parts cover earlier ones.
 */
#include "radio_parts.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "canvas.hpp"
#include "fittings.hpp"
#include "lettering.hpp"
#include "surfaces.hpp"
#include "toggles.hpp"

namespace radio {

namespace {

constexpr Colour face = rgb(0x2b, 0x2c, 0x2f);
// The recess is filled to 13.5 and its ring runs from 13.5 to 16.5, so a knob of 12.5 shows one
// pixel of dark gap round it.
constexpr double knobRadius = 12.5, recessRadius = 15.5;
// Two rows under what the drums allow: a 33-pixel cell seen through a 37-pixel window leaves room
// for 27 rows of ink clear of the neighbouring figures (see digitStrip).
constexpr double digitInkHeight = 26;
const Toggle lever{5.5, 8.5, {.length = 13, .baseWidth = 3, .tipRadius = 3.5, .bushRadius = 4.5}};
constexpr Point leverBush{8.5, 20};  // in the lever bitmap; 15 px of the 56 fall below the face

}  // namespace

// Must be the first thing painted, as it covers the whole canvas. The panel colour stays visible
// only outside the plate's rounded corners.
void faceplate(cairo_t* cr) {
    setColour(cr, house::panel);
    cairo_paint(cr);
    panelPlate(cr, 0, 0, width, height, face, 5);
}

// Paints a dark surround 4 px wider than the window on each side, then the lit lip, then the
// opening in the drum colour, so gaps between neighbouring drums look like drum.
void windowFrame(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x - 4, y - 4, w + 8, h + 8, 3);
    setColour(cr, rgb(0x06, 0x06, 0x06));
    cairo_fill(cr);
    // Light falls from the top left: the lower right lip of the recess catches it.
    cairo_move_to(cr, x + w + 3.5, y - 3);
    // With whole-number positions the 3.5 offset centres the 1 px line on the outermost pixels of
    // the surround, which keeps it sharp.
    cairo_line_to(cr, x + w + 3.5, y + h + 3.5);
    cairo_line_to(cr, x - 3, y + h + 3.5);
    setColour(cr, rgb(0x50, 0x51, 0x54));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, x, y, w, h);
    setColour(cr, house::drum);
    cairo_fill(cr);
}

// Expects a path with no current point: cairo_arc would join one to the dot with a line.
void decimalPoint(cairo_t* cr, Point at) {
    cairo_arc(cr, at.x, at.y, 2.2, 0, 2 * pi);
    setColour(cr, house::marking);
    cairo_fill(cr);
}

// Sized from the same ink height as digitStrip, so a fixed figure matches the moving ones beside
// it.
void drumFigure(cairo_t* cr, const std::string& figure, Point centre) {
    text(cr, figure, centre, fontSizeForDigitHeight(cr, digitInkHeight));
}

// An element at (84, 59) has its centre at (98, 73), half of 28 further on each way.
Point knobCentre(int posX, int posY) { return {posX + knobSize / 2.0, posY + knobSize / 2.0}; }

void knobRecess(cairo_t* cr, Point centre) {
    bezelRing(cr, centre, recessRadius - 2, recessRadius + 1);
    recess(cr, centre, recessRadius - 2);
}

// An element at (53, 100) has its bush at (61.5, 120).
Point leverMount(int posX, int posY) { return {posX + leverBush.x, posY + leverBush.y}; }

void leverRing(cairo_t* cr, Point mount) { drawMount(cr, mount, lever); }

void paintedLever(cairo_t* cr, Point mount, int direction) {
    leverRing(cr, mount);
    toggleLever(cr, mount, direction, lever.lever);
}

namespace {

// The host's shift of a drum strip at the whole value k of 0 to cells - 1.
int drumShift(int k, int cells, int stripHeight, int windowHeight) {
    // The divisor needs at least two cells. With 8 cells, a 264 px strip and a 37 px window the
    // travel is 227, so k = 1 gives 32.43, rounded to 32, and k = 7 gives the full 227.
    return int(std::lround(double(k) / (cells - 1) * (stripHeight - windowHeight)));
}

}  // namespace

// Works out for each figure where the window will stand, centres the figure there, and refuses to
// draw one that would show at a neighbouring value or leave its cell.
Image digitStrip(int stripWidth, int stripHeight, int cells, int windowHeight,
                 const std::function<std::string(int)>& figure) {
    Canvas c(stripWidth, stripHeight);
    cairo_t* cr = c.cr();
    setColour(cr, house::drum);
    cairo_paint(cr);
    const double size = fontSizeForDigitHeight(cr, digitInkHeight);
    const double cell = double(stripHeight) / cells;
    const auto shift = [&](int k) { return drumShift(k, cells, stripHeight, windowHeight); };
    for (int k = 0; k < cells; ++k) {
        // For k = 1 of the 8-cell strip this is 32 + 18.5 = 50.5, a pixel below the middle of the
        // cell at 49.5.
        const double centre = shift(k) + windowHeight / 2.0;
        const double half = inkHeight(cr, figure(k), size) / 2;
        // The figure keeps to its own cell and out of the window at the values either side.
        const double top = std::max(k * cell, k > 0 ? shift(k - 1) + windowHeight : 0.0);
        // The lower limit is where the next value's window begins, or the cell's end if that comes
        // first. For k = 1 of the 8-cell strip the limits are 37 and 65: 26 rows of ink reach from
        // 37.5 to 63.5 and fit, while 28 would start at 36.5 and throw.
        const double bottom = std::min((k + 1) * cell, k + 1 < cells ? shift(k + 1) : double(stripHeight));
        if (centre - half < top || centre + half > bottom)
            throw std::logic_error("drum figure " + figure(k) + " does not fit between its neighbours' windows");
        text(cr, figure(k), {stripWidth / 2.0, centre}, size);
    }
    return c.opaque();
}

// The recess is drawn once and laid under every picture; only the rim and pointer depend on the
// turn.
Image knobStrip() {
    Canvas base(knobSize, knobSize);
    setColour(base.cr(), face);
    cairo_paint(base.cr());
    const Point m{knobSize / 2.0, knobSize / 2.0};
    knobRecess(base.cr(), m);
    const Image under = base.opaque();

    Image strip(knobSize * knobPictures, knobSize);
    for (int k = 0; k < knobPictures; ++k) {
        Canvas c(knobSize, knobSize);
        cairo_t* cr = c.cr();
        const double turn = k * pi / 6;
        // Knurled rim: the teeth turn with the knob, the light does not.
        constexpr int teeth = 20;
        // Forty points 9 degrees apart, alternately at radius 12.5 and 11.3, make the twenty
        // teeth.
        for (int t = 0; t < 2 * teeth; ++t) {
            const double a = turn + t * pi / teeth;
            const double r = t % 2 ? knobRadius - 1.2 : knobRadius;
            // Sine for x and minus cosine for y put angle 0 at the top and turn clockwise. The
            // first cairo_line_to has no current point and so starts the path.
            cairo_line_to(cr, m.x + r * std::sin(a), m.y - r * std::cos(a));
        }
        cairo_close_path(cr);
        cairo_pattern_t* body = cairo_pattern_create_linear(m.x - knobRadius, m.y - knobRadius, m.x + knobRadius,
                                                            m.y + knobRadius);
        addStop(body, 0, rgb(0x6b, 0x6b, 0x6b));
        addStop(body, 1, rgb(0x17, 0x17, 0x17));
        cairo_set_source(cr, body);
        cairo_fill(cr);
        cairo_pattern_destroy(body);
        cairo_arc(cr, m.x, m.y, knobRadius - 3, 0, 2 * pi);
        cairo_pattern_t* cap = cairo_pattern_create_radial(m.x - 3, m.y - 3, 0, m.x, m.y, knobRadius - 3);
        addStop(cap, 0, rgb(0x4d, 0x4d, 0x4d));
        addStop(cap, 1, rgb(0x24, 0x24, 0x24));
        cairo_set_source(cr, cap);
        cairo_fill(cr);
        cairo_pattern_destroy(cap);
        // The pointer line.
        cairo_move_to(cr, m.x + 2 * std::sin(turn), m.y - 2 * std::cos(turn));
        // At k = 3 the turn is 90 degrees and the line runs from 2 to 11 px right of the centre.
        cairo_line_to(cr, m.x + (knobRadius - 1.5) * std::sin(turn), m.y - (knobRadius - 1.5) * std::cos(turn));
        cairo_set_line_width(cr, 2.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColour(cr, house::marking);
        cairo_stroke(cr);
        const Image picture = c.overlay(under, 0, 0);
        for (int y = 0; y < knobSize; ++y)
            for (int x = 0; x < knobSize; ++x) strip.at(k * knobSize + x, y) = picture.at(x, y);
    }
    return strip;
}

// Both widths use the same bush point, so the bush stays put when the host swaps one picture for
// the other. Any direction that is not negative gets the wider bitmap.
Image leverBitmap(int direction) {
    const int w = direction < 0 ? upLeverWidth : downLeverWidth;
    return leverPicture(mountBase(w, leverHeight, face, leverBush, lever), leverBush, direction, lever);
}

Image window(int w, int h) { return Image(w, h, opaqueBlack); }

}  // namespace radio
