// The 8-bit palettes of the project's art, made one way wherever they are made:
// by the art generator (tools/artgen) and by panelhost for a described gauge.
// libimagequant with pure black and (1, 1, 1) kept; pure black is entry 0 and
// is used exactly by the pure-black pixels, so what the host leaves transparent
// stays so and nothing else becomes so. Plain C++ over libimagequant, with no
// picture type of either program's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace palette {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

struct EightBit {
    std::vector<Colour> colours;        // 256 entries; those not used are pure black
    std::vector<std::uint8_t> indices;  // one a pixel, in the order given
};

// Throws std::runtime_error when the quantiser fails.
EightBit quantise(std::span<const Colour> pixels, int width, int height);

}  // namespace palette
