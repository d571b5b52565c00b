#pragma once

#include <cairo.h>

#include <numbers>

#include "image.hpp"

// The house style shared by every gauge of the panel: one palette, light from the top left.

inline constexpr double pi = std::numbers::pi;

struct Colour {
    double r = 0, g = 0, b = 0;
};

constexpr Colour rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
Colour mix(Colour a, Colour b, double t);
Colour dimmed(Colour c, double k);
Rgb toRgb(Colour c);
void setColour(cairo_t* cr, Colour c, double alpha = 1);
void addStop(cairo_pattern_t* p, double offset, Colour c, double alpha = 1);

namespace house {
inline constexpr Colour face = rgb(0x16, 0x16, 0x16);
inline constexpr Colour marking = rgb(0xEC, 0xEC, 0xE6);
inline constexpr Colour minorMarking = rgb(0xB2, 0xB2, 0xAC);
inline constexpr Colour green = rgb(0x2F, 0xA0, 0x4A);
inline constexpr Colour amber = rgb(0xE0, 0xB0, 0x20);
inline constexpr Colour red = rgb(0xD0, 0x3A, 0x2C);
inline constexpr Colour panel = rgb(0x26, 0x28, 0x2A);  // the instrument panel the gauges are set in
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
