#pragma once

#include <cairo.h>

#include <numbers>
#include <string_view>

#include "image.hpp"

// The house style shared by every gauge of the panel.

inline constexpr double pi = std::numbers::pi;

struct Colour {
    double r = 0, g = 0, b = 0;
};

constexpr Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
Colour mix(Colour a, Colour b, double t);
Colour dimmed(Colour c, double k);
Rgb toRgb(Colour c);
void setColour(cairo_t* cr, Colour c, double alpha = 1);

namespace house {
inline constexpr Colour face = rgb(0x16, 0x16, 0x16);
inline constexpr Colour marking = rgb(0xEC, 0xEC, 0xE6);
inline constexpr Colour minorMarking = rgb(0xB2, 0xB2, 0xAC);
inline constexpr Colour green = rgb(0x2F, 0xA0, 0x4A);
inline constexpr Colour amber = rgb(0xE0, 0xB0, 0x20);
inline constexpr Colour red = rgb(0xD0, 0x3A, 0x2C);
inline constexpr Colour panel = rgb(0x23, 0x24, 0x26);  // the instrument panel around round dials
inline constexpr Colour placard = rgb(0x08, 0x08, 0x08);
inline constexpr Colour needle = rgb(0xF2, 0xF2, 0xEC);
inline constexpr Colour hub = rgb(0x26, 0x26, 0x26);
inline constexpr Colour drum = rgb(0x12, 0x12, 0x12);
inline constexpr Colour lampGreen = rgb(0x30, 0xE0, 0x50);
inline constexpr Colour lampRed = rgb(0xF0, 0x32, 0x24);
}  // namespace house

struct Point {
    double x = 0, y = 0;
};

// The centre of gauge pixel (x, y): where the host puts an integer position.
constexpr Point pixelCentre(int x, int y) { return {x + 0.5, y + 0.5}; }

// Lettering in B612 Bold. `at` is the centre of the ink for Anchor::centre, or the middle of its
// left (right) edge for Anchor::left (Anchor::right).
enum class Anchor { centre, left, right };
void text(cairo_t* cr, std::string_view s, Point at, double size, Colour colour = house::marking,
          Anchor anchor = Anchor::centre);

// The font size at which a digit's ink is `height` pixels tall.
double fontSizeForDigitHeight(cairo_t* cr, double height);

// Round parts.
void dialFace(cairo_t* cr, Point c, double r, Colour base = house::face);
void bezelRing(cairo_t* cr, Point c, double rInner, double rOuter);
void recess(cairo_t* cr, Point c, double r);
void screw(cairo_t* cr, Point c, double r, double slotDegrees);
void lamp(cairo_t* cr, Point c, double r, Colour hue, bool lit);

// A panel area with a soft top-left light and a hairline edge.
void panelPlate(cairo_t* cr, double x, double y, double w, double h, Colour base, double cornerRadius);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A toggle lever seen from the front: a mounting bush at `base` and a bat that leans towards
// `direction` (-1 up, +1 down, 0 straight at the viewer).
struct LeverShape {
    double length;     // base to the centre of the tip ball
    double baseWidth;  // of the bat where it leaves the bush
    double tipRadius;
    double bushRadius;
};
void toggleLever(cairo_t* cr, Point base, int direction, const LeverShape& shape);

// A needle lying along +x with its turning point at `pivot`.
struct NeedleShape {
    double tipX;          // x of the point
    double tailX;         // x where the tail behind the hub ends
    double hubRadius;
    double halfWidth;     // of the shaft at the hub
    double tipHalfWidth;  // of the shaft where it starts to narrow into the point
    double pointLength;
};
void needle(cairo_t* cr, Point pivot, const NeedleShape& shape, Colour body = house::needle);
void needleHub(cairo_t* cr, Point pivot, double r);

// A matte ground with a fine, fixed grain.
void texturedGround(cairo_t* cr, int width, int height, Colour base);
