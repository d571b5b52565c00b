// Placeholder art for a new gauge, plainly drawn in the house colours: discs,
// strokes, boxes and text in the workbench's label font, smoothed at their
// edges. Coordinates are pixel centres. Pure black is what the host leaves
// transparent in every bitmap but the background.
#pragma once

#include <string>
#include <string_view>

#include "host/drawing/image.h"

namespace host::making::starters {

inline constexpr Pixel kTransparent{0, 0, 0, 255};
inline constexpr Pixel kPanel{40, 40, 40, 255};      // around a face
inline constexpr Pixel kBezel{70, 70, 70, 255};
inline constexpr Pixel kFace{22, 22, 22, 255};
inline constexpr Pixel kMarking{236, 236, 230, 255};
inline constexpr Pixel kHub{48, 48, 48, 255};
inline constexpr Pixel kMetal{190, 190, 186, 255};

void fillDisc(Image& canvas, double x, double y, double radius, Pixel colour);
void drawStroke(Image& canvas, double fromX, double fromY, double toX, double toY, double width, Pixel colour);
void fillBox(Image& canvas, int x, int y, int width, int height, Pixel colour);
// Centred on (x, y), each pixel of the font drawn as scale x scale.
void drawText(Image& canvas, int x, int y, std::string_view text, int scale, Pixel ink);

// A switch's slot, upright, and a lever in it from its pivot to its knob.
void drawSlot(Image& canvas, int x, int top, int bottom);
void drawLever(Image& canvas, int x, int pivotY, int knobY);

// A face: a bezel ring and the face inside it, on the panel colour.
Image roundFace(int width, int height, double centreX, double centreY, double radius);

// The picture as a 24-bit BMP file, rows bottom-up.
std::string encodeBmp(const Image& picture);

}  // namespace host::making::starters
