// A picture in memory: 8-bit red, green, blue and alpha, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    bool operator==(const Pixel&) const = default;
};

constexpr Pixel kBlack{0, 0, 0, 255};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width · height, row by row from the top

    Image() = default;
    Image(int w, int h, Pixel fill = {}) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

    Pixel& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Pixel& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    bool operator==(const Image&) const = default;
};

// Pure black is how element bitmaps mark what is not part of the picture.
inline bool isTransparent(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

}  // namespace host
