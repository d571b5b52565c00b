// Drawing a gauge the way this host shows it: the element tree composed from
// the gauge's own bitmap resources, with each element showing what its
// callbacks returned at the last draw step.
//
// The host's drawing rules:
// - The root static image is the background and is drawn as it is.
// - In every other bitmap pure black (0, 0, 0) is transparent; art shows opaque
//   black as (1, 1, 1).
// - Elements are drawn in tree order, root first, each at (posX, posY) in gauge
//   pixels; image flags and failure lists do not change the picture.
// - Icon: frame k = the value truncated and clamped to 0..frameCount − 1 (a value
//   that is not a number shows frame 0); bitmap bitmapId + k in version 800,
//   bitmapId + 3·k in version 610.
// - Needle: each scale point has an angle about (posX, posY); a value's angle
//   is interpolated linearly between its two neighbouring points, turning the
//   short way from one to the next, and held at the first or last point outside
//   the table (a value that is not a number holds at the first). The needle
//   bitmap points right; it turns by that angle about (pivotX, pivotY), sampled
//   bilinearly, and is drawn with its pivot on (posX, posY).
// - Moving image: the window bitmap (bitmapId + 1 in version 800, + 3 in version
//   610) lies at (posX, posY). On each axis the strip shifts by
//   (v − min) / (max − min) · (strip size − window size), clamped to the strip
//   and rounded to whole pixels; an axis whose max equals its min does not
//   shift. Window pixels (1, 1, 1) show the strip; other non-black window pixels
//   (an index line) are drawn over it.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "frame/records.h"
#include "host/drawing/image.h"
#include "host/runner/loaded_gauge.h"

namespace host {

class Renderer {
public:
    // The gauge must outlive the renderer; bitmaps are decoded once, on first use.
    explicit Renderer(const LoadedGauge& gauge);

    int width() const { return background().width; }
    int height() const { return background().height; }

    // The gauge as its elements showed at the last draw step.
    Image render() const;
    // The same, drawn with the gauge's top-left corner at (x, y) of `canvas`.
    void drawInto(Image& canvas, int x, int y) const;

    const Image& bitmap(std::uint32_t id) const;

private:
    const Image& background() const;
    void drawElement(Image& canvas, int x, int y, const ElementHeader& element) const;
    void drawIcon(Image& canvas, int x, int y, const ElementHeader& element) const;
    void drawNeedle(Image& canvas, int x, int y, const NeedleElement& needle) const;
    void drawStrip(Image& canvas, int x, int y, const ElementHeader& element) const;

    const LoadedGauge& gauge_;
    mutable std::map<std::uint32_t, Image> bitmaps_;
};

// The rules above as plain functions, for the drawing and for tests.
int iconFrame(double value, std::uint32_t frameCount);
std::uint32_t iconBitmap(std::uint32_t bitmapId, int frame, std::uint32_t headerVersion);
std::uint32_t windowBitmap(std::uint32_t stripId, std::uint32_t headerVersion);
// Radians, clockwise on screen from pointing right (y grows downwards).
double needleAngle(std::span<const NonlinearityPoint> scale, int posX, int posY, double value);
int stripShift(double value, double min, double max, int stripSize, int windowSize);

// Where the needle bitmap's point (bx, by) lands on the gauge when the needle
// stands at `angle`.
struct Point {
    double x = 0, y = 0;
};
Point needlePoint(const ElementHeader& needle, double angle, double bx, double by);

// An icon's frame count, whichever header version.
std::uint32_t frameCountOf(const LoadedGauge& gauge, const ElementHeader& icon);

// A needle's scale table, checked to lie inside the gauge image.
std::span<const NonlinearityPoint> scaleOf(const LoadedGauge& gauge, const NeedleElement& needle);

}  // namespace host
