// The pictures a description names, read and checked against one another: the
// face sets the gauge's size, and what lies on it must fit it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/making/description/description.h"
#include "host/making/pictures.h"

namespace host::making {

struct Bitmap {
    std::uint32_t id;  // the resource number
    unsigned depth;
    SourcePicture picture;
};

// Every picture, in resource order of each element: an icon's frames, a strip
// and its window. Throws DescriptionError at the line of what does not fit: a
// picture that cannot be read, icon frames of different sizes, a strip smaller
// than its window, an element placed or an area boxed off the face.
std::vector<Bitmap> readArt(const Description& description);

}  // namespace host::making
