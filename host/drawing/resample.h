// Pictures drawn at the size a panel places their gauge: a bitmap that lies at
// a point of the face is drawn where that point lands in the placed rectangle,
// scaled as the gauge is. Where it grows it is sampled bilinearly; where it
// shrinks each new pixel averages the source pixels it covers. An overlay's
// pure black is transparent, so a new pixel partly over it is partly covered
// (its alpha); drawn at the face's own size every pixel is covered or not, as
// the host draws.
#pragma once

#include "host/drawing/image.h"

namespace host {

// A picture at a place of the canvas; alpha is how much of each pixel it covers.
struct Patch {
    int x = 0, y = 0;
    Image image;
};

enum class Transparency { Opaque, BlackIsClear };
// Where a picture grows, what lies beyond its edges: more of its edge (a face, a
// window's background, which fill what they are drawn on), or nothing (an
// overlay, which fades into what is under it).
enum class Edges { Extend, Fade };

// `source` with its top-left corner at face point (faceX, faceY), on a face drawn
// scaled by (scaleX, scaleY).
Patch resample(const Image& source, Transparency transparency, Edges edges, double faceX, double faceY,
               double scaleX, double scaleY);

// Draws the patch over the canvas, its place moved by (offsetX, offsetY), nothing
// outside the canvas's rectangle (left, top, right, bottom; right and bottom exclusive).
struct Clip {
    int left, top, right, bottom;
};
void drawPatch(Image& canvas, const Patch& patch, int offsetX, int offsetY, const Clip& clip);

}  // namespace host
