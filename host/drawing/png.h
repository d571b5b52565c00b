// Writing pictures as PNG files.
#pragma once

#include <filesystem>

#include "host/drawing/image.h"

namespace host {

// Writes an RGBA PNG; throws std::runtime_error naming the file when it cannot.
void writePng(const std::filesystem::path& file, const Image& image);

}  // namespace host
