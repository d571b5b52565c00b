// Where labels go over a picture so that each can be read: no two overlap and
// every one lies inside the picture. A label sits inside the box it names when
// it fits there (wrapped at the dots of a name); otherwise it moves into the
// nearest free space, and a leader line joins it to its box.
#pragma once

#include <string>
#include <vector>

#include "host/drawing/label.h"

namespace host {

struct LabelRequest {
    Box target;  // what the label names, in picture pixels
    std::string text;
};

struct PlacedLabel {
    Box target;
    std::vector<std::string> lines;
    Box box;              // where the label is drawn
    bool leader = false;  // it lies outside its target: draw a line to it
};

// In the order asked. Only where the picture has no free place left for a
// label does it overlap another.
std::vector<PlacedLabel> placeLabels(const std::vector<LabelRequest>& requests, int width, int height);

// Leaders first, then the labels over them.
void drawPlacedLabels(Image& canvas, const std::vector<PlacedLabel>& labels, Pixel ink, Pixel background);

}  // namespace host
