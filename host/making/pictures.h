// A description's pictures, read from PNG or BMP files and written as the
// bitmap files the plug-in carries: 24-bit, or 8-bit with a palette, rows
// bottom-up, as the project's own art is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/palette.h"

namespace host::making {

struct SourcePicture {
    Image image;  // the colours, opaque; pure black is what the host leaves transparent
    std::optional<IndexedPicture> indexed;  // an 8-bit bitmap file's 256 colours and indices, kept as they are
};

// A picture file read whole, not yet decoded, with the size its header gives.
struct PictureBytes {
    std::string name;  // the file as messages name it
    std::string bytes;
    bool png = false;
    int width = 0, height = 0;
};

// Reads `file`; messages name it as `name`. Throws std::runtime_error saying
// what is wrong with the file, its headers included.
PictureBytes readPictureFile(const std::filesystem::path& file, std::string name);

// In an overlay (every picture but the face) a PNG's alpha says what is
// transparent: a pixel less than half opaque becomes pure black, and an opaque
// pure black one becomes (1, 1, 1), which the host draws. A PNG without alpha
// and a bitmap file are taken as they are. Throws std::runtime_error saying
// what is wrong with the file.
SourcePicture decodePicture(const PictureBytes& picture, bool overlay);
SourcePicture readPicture(const std::filesystem::path& file, bool overlay);

// The bitmap file of `depth` bits a pixel: an 8-bit file keeps its own
// palette, other pictures get one made for them.
std::string bitmapFile(const SourcePicture& picture, unsigned depth);

}  // namespace host::making
