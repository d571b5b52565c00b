// The art generator and panelhost make 8-bit palettes one way: the same picture
// quantised by each gives the same colours and indices, and what is pure black
// (transparent to the host) stays exactly that.
#include <gtest/gtest.h>

#include "host/making/palette.h"
#include "tools/artgen/palette.hpp"

namespace {

// A picture with smooth ramps, pure black pixels (transparent) and (1, 1, 1) (opaque black) beside them.
Image generatorPicture() {
    Image picture(48, 32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = {std::uint8_t(x * 5), std::uint8_t(y * 7), std::uint8_t((x + y) * 3 % 256)};
    for (int x = 0; x < 12; ++x) {
        picture.at(x, 4) = transparentBlack;
        picture.at(x, 5) = opaqueBlack;
    }
    return picture;
}

TEST(Palette, TheArtGeneratorAndTheDescriptionCompilerQuantiseOnePictureAlike) {
    const Image picture = generatorPicture();
    host::Image same(picture.width, picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        same.pixels[i] = {picture.pixels[i].r, picture.pixels[i].g, picture.pixels[i].b, 255};

    const IndexedImage generated = quantise(picture);
    const host::IndexedPicture described = host::making::quantise(same);

    ASSERT_EQ(generated.palette.size(), 256u);
    ASSERT_EQ(described.palette.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(described.palette[i].r, generated.palette[i].r) << "entry " << i;
        EXPECT_EQ(described.palette[i].g, generated.palette[i].g) << "entry " << i;
        EXPECT_EQ(described.palette[i].b, generated.palette[i].b) << "entry " << i;
    }
    EXPECT_EQ(described.indices, generated.indices);

    EXPECT_EQ(generated.palette[0], transparentBlack);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const bool black = picture.pixels[i] == transparentBlack;
        EXPECT_EQ(generated.indices[i] == 0, black) << "pixel " << i;
        EXPECT_EQ(generated.palette[generated.indices[i]] == transparentBlack, black) << "pixel " << i;
    }
}

}  // namespace
