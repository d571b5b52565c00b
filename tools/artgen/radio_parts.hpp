#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "image.hpp"
#include "style.hpp"

// Parts shared by the three radio heads: faceplate, drum windows, digit drums, knobs, levers.
namespace radio {

inline constexpr int width = 249, height = 141;
inline constexpr int knobSize = 28, knobPictures = 12;
inline constexpr int leverHeight = 56;
inline constexpr int upLeverWidth = 17, downLeverWidth = 18;

void faceplate(cairo_t* cr);
// A recess round a drum window (x, y, w, h): the drums cover the window itself.
void windowFrame(cairo_t* cr, double x, double y, double w, double h);
void decimalPoint(cairo_t* cr, Point at);
// A digit as the drums show it, painted where the face has a fixed figure.
void drumFigure(cairo_t* cr, const std::string& figure, Point centre);

// A knob element's position -> its centre, and the recess it sits in.
Point knobCentre(int posX, int posY);
void knobRecess(cairo_t* cr, Point centre);
// A lever element's position -> where its bush sits, and the ring round it.
Point leverMount(int posX, int posY);
void leverRing(cairo_t* cr, Point mount);
// A lever painted into the face (the transponder's dummies), the same picture as the bitmaps.
void paintedLever(cairo_t* cr, Point mount, int direction);

// A drum strip of `cells` figures for the whole values 0 to cells - 1, stacked from the top, seen
// through a window `windowHeight` tall. The host shifts a strip by a rounded fraction of its travel,
// not by whole cells, so each figure is centred where the window stands at its own value and kept
// out of the window at the neighbouring values.
Image digitStrip(int stripWidth, int stripHeight, int cells, int windowHeight,
                 const std::function<std::string(int)>& figure);
// Twelve knob pictures side by side, picture k turned k x 30 degrees clockwise.
Image knobStrip();
// A lever picture: -1 pointing up (17 px wide), 1 pointing down (18 px wide).
Image leverBitmap(int direction);
// A window bitmap: uniform opaque near-black, where the strip shows through.
Image window(int w, int h);

}  // namespace radio
