// Pictures drawn at another size than their own, for gauges that a panel
// places larger or smaller than their face.
#pragma once

#include "host/drawing/image.h"

namespace host {

// Bilinear where it grows, averaging the source pixels under each new one
// where it shrinks.
Image scaled(const Image& source, int width, int height);

}  // namespace host
