// Drawing what a gauge shows (its scene, host/runner/scene.h) at the size a
// panel places it, in one pass: each element is drawn straight into the placed
// rectangle, with the placement's scale composed with its own transform.
//
// The host's drawing rules:
// - The root image is the background and is drawn as it is.
// - In every other bitmap pure black (0, 0, 0) is transparent; art shows opaque
//   black as (1, 1, 1).
// - Elements are drawn in tree order, root first, each at (posX, posY) in face
//   pixels; image flags and failure lists do not change the picture.
// - A needle bitmap points right; it turns by its angle about its turning point
//   (pivotX, pivotY), sampled bilinearly, and is drawn with that point on
//   (posX, posY).
// - A moving image's window lies at (posX, posY); the strip shifts behind it by
//   its shift of (strip size − window size) on each axis, rounded to whole
//   pixels. Window pixels (1, 1, 1) show the strip; other non-black window
//   pixels (an index line) are drawn over it.
// - Placed at another size than the face, the face and everything on it are
//   scaled (bilinear where they grow, averaging where they shrink), pure black
//   still transparent: a pixel partly over it is partly covered.
//
// A placement has no pixels of its own: it is drawn straight into the panel's
// picture, starting from its base (the root and the static images in front of
// the first element that can move), which is drawn once for each size a library
// is placed at and shared by every placement of it.
#pragma once

#include <memory>
#include <vector>

#include "host/drawing/gauge_art.h"
#include "host/drawing/resample.h"
#include "host/runner/scene.h"

namespace host {

class GaugePicture {
public:
    GaugePicture(std::shared_ptr<const GaugeArt> art, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const GaugeArt& art() const { return *art_; }

    // Draws the scene with the gauge's top-left corner at (x, y) of the canvas, nothing outside the gauge, the
    // clip or the canvas. Throws LoadError when a bitmap it names is missing or unreadable.
    void draw(Image& canvas, int x, int y, const Scene& scene, const Clip& clip) const;

private:
    struct Target;
    void drawLayer(const Target& target, const Layer& layer) const;
    void drawNeedle(const Target& target, const Layer& needle) const;
    void drawStrip(const Target& target, const Layer& strip) const;

    std::shared_ptr<const GaugeArt> art_;
    int width_, height_;
    double scaleX_, scaleY_;
};

// A scene drawn at the face's own size (or another), once.
Image drawScene(const GaugeArt& art, const Scene& scene, int width = 0, int height = 0);

// How far a strip shifts, in pixels: its shift of its travel (strip size − window size), rounded.
int stripShift(double fraction, int stripSize, int windowSize);

// Where the needle bitmap's point (bx, by) lands on the face when the needle
// (at posX, posY with its turning point pivotX, pivotY) stands at `angle`.
struct Point {
    double x = 0, y = 0;
};
Point needlePoint(const ElementHeader& needle, double angle, double bx, double by);

}  // namespace host
