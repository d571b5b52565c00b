// A palette of 256 colours made for a picture, as the project's own 8-bit art
// is made (tools/palette, shared with the art generator): pure black at entry 0
// and only where the picture has it, so what is transparent stays so and
// nothing else becomes so.
#pragma once

#include "host/drawing/image.h"
#include "host/drawing/palette.h"

namespace host::making {

IndexedPicture quantise(const Image& image);

}  // namespace host::making
