// A palette of 256 colours made for a picture, as the project's own 8-bit art
// is made (tools/artgen): libimagequant with pure black and (1, 1, 1) kept,
// pure black at entry 0 and only where the picture has it, so what is
// transparent stays so and nothing else becomes so.
#pragma once

#include "host/making/pictures.h"

namespace host::making {

IndexedPicture quantise(const Image& image);

}  // namespace host::making
