// Where two pictures differ: how many pixels, the box around them, and a
// picture that shows them. Pictures of two sizes are compared over the larger:
// a pixel that lies in only one of them differs.
#pragma once

#include <cstdint>

#include "host/drawing/image.h"
#include "host/drawing/label.h"

namespace host {

struct PictureDifference {
    std::int64_t pixels = 0;  // that differ
    Box box = {};             // around them; all 0 when none do

    bool none() const { return pixels == 0; }
};

PictureDifference comparePictures(const Image& a, const Image& b);

// The two side by side, then a third: b faded, its differing pixels in magenta.
// The box around them is outlined on all three.
Image differencePicture(const Image& a, const Image& b, const PictureDifference& difference);

}  // namespace host
