// Marks the workbench draws over pictures: outlines and small text labels in a
// built-in pixel font (7 pixels high).
#pragma once

#include <string_view>

#include "host/drawing/image.h"

namespace host {

int labelWidth(std::string_view text);
// The text on a filled box whose top-left corner is (x, y); nothing is drawn
// outside the canvas.
void drawLabel(Image& canvas, int x, int y, std::string_view text, Pixel ink, Pixel background);
void drawOutline(Image& canvas, int x, int y, int width, int height, Pixel colour);

}  // namespace host
