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

// What a description's pictures may come to, checked from each file's header
// before any is decoded: every picture becomes a bitmap the plug-in carries
// whole, and a plug-in's image is at most 4 MiB, so its pictures together are
// at most 2^20 pixels (3 MiB at 24 bits), each at most 4096 pixels a side.
inline constexpr std::int64_t kMostPictureSide = 4096;
inline constexpr std::int64_t kMostDescriptionPixels = 1 << 20;

// Every picture, in resource order of each element: an icon's frames, a strip
// and its window. Throws DescriptionError at the line of what does not fit: a
// picture that cannot be read, lies outside the description's folder once
// links are followed or goes beyond the sizes above, icon frames of different
// sizes, a strip smaller than its window, an element placed or an area boxed
// off the face.
std::vector<Bitmap> readArt(const Description& description);

}  // namespace host::making
