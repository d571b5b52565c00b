#pragma once

#include <cstdint>
#include <vector>

// A finished picture: 8-bit RGB, top row first.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The host treats pure black as transparent in overlays; this is how opaque black is written.
inline constexpr Rgb transparentBlack{0, 0, 0};
inline constexpr Rgb opaqueBlack{1, 1, 1};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Image(int w, int h, Rgb fill = transparentBlack) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// An 8-bit picture: one palette index per pixel, top row first.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;  // exactly 256 entries
    std::vector<std::uint8_t> indices;
};
