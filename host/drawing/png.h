// Pictures as PNG, and PNG files read back.
#pragma once

#include <filesystem>
#include <vector>

#include "host/drawing/image.h"

namespace host {

// Small for files; fast for pictures sent live, many times a second.
enum class PngSpeed { Small, Fast };

// An RGBA PNG in memory.
std::vector<char> encodePng(const Image& image, PngSpeed speed);

// Writes an RGBA PNG whole or not at all (see writeFile); throws
// std::runtime_error naming the file when it cannot.
void writePng(const std::filesystem::path& file, const Image& image);

// A PNG file of any kind as RGBA; throws std::runtime_error naming the file when it cannot be read as one.
Image readPng(const std::filesystem::path& file);

}  // namespace host
