// What a gauge shows after a tick, as plain numbers: one layer per element that
// has a picture, in tree order (root first), each with the bitmap it shows and
// where. The runner reads it from the gauge's records and what its callbacks
// returned; the workbench draws it, and the live page composes it, without
// touching gauge memory.
//
// What an element shows (the host's rules; how it is drawn is host/drawing/render.h):
// - Icon: frame k = the value truncated and clamped to 0..frameCount − 1 (a value
//   that is not a number shows frame 0); bitmap bitmapId + k in version 800,
//   bitmapId + 3·k in version 610.
// - Needle: each scale point has an angle about (posX, posY); a value's angle is
//   interpolated linearly between its two neighbouring points, turning the short
//   way from one to the next, and held at the first or last point outside the
//   table (a value that is not a number holds at the first).
// - Moving image: the window bitmap is bitmapId + 1 in version 800, + 3 in
//   version 610; on each axis the strip's shift is (v − min) / (max − min) of its
//   travel, clamped to 0..1; an axis whose max equals its min does not shift.
// - Static images show their bitmap; elements of other kinds show nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/records.h"

namespace host {

enum class LayerKind : std::uint8_t { Static, Icon, Needle, Strip };

struct Layer {
    LayerKind kind = LayerKind::Static;
    std::uint32_t bitmap = 0;          // the bitmap shown: an icon's frame, the strip behind a window
    std::int32_t frame = 0;            // an icon's frame
    std::uint32_t window = 0;          // a strip's window bitmap
    std::int32_t x = 0, y = 0;         // on the face: a needle's turning point, the others' top-left corner
    std::int32_t pivotX = 0, pivotY = 0;  // a needle's turning point in its bitmap
    double angle = 0;                  // a needle's, radians clockwise on screen from pointing right
    double shiftX = 0, shiftY = 0;     // a strip's, as fractions 0..1 of its travel
    // What the element's callbacks returned, for reports: an icon's or needle's value, a strip's x and y.
    double value = 0, valueY = 0;

    // Whether the two draw the same picture (the values for reports aside).
    bool samePicture(const Layer& other) const;
};

struct Scene {
    std::vector<Layer> layers;  // root first

    bool samePicture(const Scene& other) const;
};

// The rules above as plain functions, for the runner reading a gauge and for tests.
int iconFrame(double value, std::uint32_t frameCount);
std::uint32_t iconBitmap(std::uint32_t bitmapId, int frame, std::uint32_t headerVersion);
std::uint32_t windowBitmap(std::uint32_t stripId, std::uint32_t headerVersion);
double needleAngle(std::span<const NonlinearityPoint> scale, int posX, int posY, double value);
double stripFraction(double value, double min, double max);

}  // namespace host
