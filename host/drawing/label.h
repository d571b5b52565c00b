// Marks the workbench draws over pictures: outlines, lines and small text
// labels in a built-in pixel font (lower case with descenders, digits, the few
// marks event names use; upper case is drawn as lower case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/drawing/image.h"

namespace host {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    bool overlaps(const Box& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
    bool inside(const Box& other) const {
        return x >= other.x && y >= other.y && x + width <= other.x + other.width &&
               y + height <= other.y + other.height;
    }
};

// The text in lines that fit a label `width` pixels wide, broken after the dots
// of a name ("light.landing." "deploy.toggle"); a word wider than that alone is
// broken too where `breakWords`, else it makes its line wider.
std::vector<std::string> wrapLabel(std::string_view text, int width, bool breakWords = true);
// The filled box the lines take, padding included.
int labelWidth(const std::vector<std::string>& lines);
int labelHeight(const std::vector<std::string>& lines);
// The lines on their filled box, top-left corner at (x, y); nothing is drawn
// outside the canvas.
void drawLabel(Image& canvas, int x, int y, const std::vector<std::string>& lines, Pixel ink, Pixel background);
void drawOutline(Image& canvas, int x, int y, int width, int height, Pixel colour);
void drawLine(Image& canvas, int x0, int y0, int x1, int y1, Pixel colour);

}  // namespace host
