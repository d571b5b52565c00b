// A picture in memory: 8-bit red, green, blue and alpha, rows from the top.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    bool operator==(const Pixel&) const = default;
};

constexpr Pixel kBlack{0, 0, 0, 255};

// The largest picture the workbench makes: a gauge, a window or a whole panel.
// Sizes come from files and requests, so they are checked, in 64 bits, before
// anything is allocated.
inline constexpr std::int64_t kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t(256) << 20;

// "a 32768x32768 picture is larger than the workbench draws (...)", or empty when it fits.
inline std::string pictureTooLarge(std::int64_t width, std::int64_t height) {
    if (width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        width * height * 4 <= kMaxPictureBytes)
        return {};
    return "a " + std::to_string(width) + "x" + std::to_string(height) +
           " picture is larger than the workbench draws (at most 16384 pixels a side and 256 MB)";
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width · height, row by row from the top

    Image() = default;
    Image(int w, int h, Pixel fill = {}) : width(w), height(h) {
        if (const std::string problem = pictureTooLarge(w, h); !problem.empty()) throw std::length_error(problem);
        pixels.assign(std::size_t(w) * std::size_t(h), fill);
    }

    Pixel& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Pixel& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    bool operator==(const Image&) const = default;
};

// Pure black is how element bitmaps mark what is not part of the picture.
inline bool isTransparent(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

}  // namespace host
