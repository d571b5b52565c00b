// Bitmap files as panel backgrounds are: 24-bit and 8-bit with a palette, rows
// bottom-up or top-down, rows where the file header says; anything else is one
// error naming the file.
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/drawing/bitmap_file.h"
#include "host/reader/load_error.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Appends the low `size` bytes of the value, lowest first as bitmap headers store numbers: 54 in 4
// bytes becomes 54, 0, 0, 0.
void put(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(std::uint8_t(value >> 8 * i));
}

// Red follows the column and green the row, with blue fixed, so mirrored rows, shifted columns or
// swapped channels all give a wrong colour. The factors keep the 3 x 2 picture within a byte: at
// most 80 and 60.
host::Pixel colourAt(int x, int y) { return {std::uint8_t(40 * x), std::uint8_t(60 * y), 100, 255}; }

struct Layout {
    const char* name;
    int bits;
    bool topDown;
    int gap;  // bytes between the palette and the rows
};

// A 3 x 2 picture of colourAt; 8-bit pictures have one palette entry a pixel.
Bytes bitmapFile(const Layout& layout) {
    constexpr int kWidth = 3, kHeight = 2;
    const int colours = layout.bits == 8 ? kWidth * kHeight : 0;
    // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and fill 12,
    // three 8-bit pixels take 3 and fill 4.
    const int stride = (kWidth * layout.bits / 8 + 3) / 4 * 4;
    // File header, info header, palette, then the gap: 54 for 24-bit, 14 + 40 + 24 = 78 for 8-bit,
    // and 84 with a gap of 6.
    const int rowsAt = 14 + 40 + 4 * colours + layout.gap;
    Bytes out{'B', 'M'};
    put(out, std::uint32_t(rowsAt + stride * kHeight), 4);
    put(out, 0, 4);
    put(out, std::uint32_t(rowsAt), 4);
    put(out, 40, 4);
    put(out, kWidth, 4);
    // A negative height marks rows stored top-down; the cast keeps its two's complement bits for
    // put to write.
    put(out, std::uint32_t(layout.topDown ? -kHeight : kHeight), 4);
    put(out, 1, 2);
    put(out, std::uint32_t(layout.bits), 2);
    // The last six header fields stay zero, meaning no compression, except the fifth, the number
    // of palette colours.
    for (int i = 0; i < 6; ++i) put(out, i == 4 ? std::uint32_t(colours) : 0, 4);
    for (int i = 0; i < colours; ++i) {
        const host::Pixel p = colourAt(i % kWidth, i / kWidth);
        out.insert(out.end(), {p.b, p.g, p.r, 0});
    }
    // The filler is no valid index into the six-colour palette, so a reader that takes the rows
    // straight after the palette instead of at rowsAt cannot get the right picture.
    out.resize(out.size() + std::size_t(layout.gap), 0xee);
    for (int row = 0; row < kHeight; ++row) {
        // The picture row to store next: bottom-up files begin with the last one, so row 0 of the
        // file holds y = 1.
        const int y = layout.topDown ? row : kHeight - 1 - row;
        const std::size_t start = out.size();
        for (int x = 0; x < kWidth; ++x) {
            const host::Pixel p = colourAt(x, y);
            // The index matches the palette order above: pixel (2, 1) is entry 5, which was made
            // from 5 % 3 and 5 / 3.
            if (layout.bits == 8)
                out.push_back(std::uint8_t(y * kWidth + x));
            else
                out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.resize(start + std::size_t(stride), 0);
    }
    return out;
}

TEST(BitmapFile, EveryLayoutBackgroundsComeIn) {
    const Layout layouts[] = {
        {"24-bit bottom-up", 24, false, 0},
        {"24-bit top-down", 24, true, 0},
        {"8-bit bottom-up", 8, false, 0},
        {"8-bit with a gap before the rows", 8, false, 6},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const host::Image image = host::decodeBitmapFile(bitmapFile(layout), "bg.bmp");
        ASSERT_EQ(std::pair(image.width, image.height), std::pair(3, 2));
        // Decoded pictures are addressed from the top row down, whichever way the file stored
        // them.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(image.at(x, y), colourAt(x, y)) << x << ", " << y;
    }
}

TEST(BitmapFile, WhatIsNotSuchABitmapIsOneErrorNamingIt) {
    const Bytes good = bitmapFile({"", 24, false, 0});
    Bytes wrongSignature = good, rowsInHeader = good, truncated = good, sixteenBits = good, rowsOverPalette = good;
    wrongSignature[0] = 'X';
    // Byte 10 is the low byte of the rows' offset. That offset is 54, which fits in one byte, so
    // this write alone makes it 4.
    rowsInHeader[10] = 4;
    // The byte lost is only padding of the last row, yet the file must still be refused.
    truncated.resize(truncated.size() - 1);
    // Byte 28 is the low byte of the bits per pixel field.
    sixteenBits[28] = 16;
    rowsOverPalette[10] = 50;
    const std::pair<Bytes, std::string> cases[] = {
        {wrongSignature, "bg.bmp: not a bitmap file (no BM signature)"},
        {rowsInHeader, "bg.bmp: rows at 4, inside the file header"},
        {rowsOverPalette, "bg.bmp: rows at 36 overlap the headers and palette"},
        {truncated, "bg.bmp: pixel data runs past the end"},
        {sixteenBits, "bg.bmp: 16 bits per pixel (24 or 8 expected)"},
        {Bytes{'B', 'M'}, "bg.bmp: not a bitmap file"},
    };
    for (const auto& [bytes, error] : cases) {
        SCOPED_TRACE(error);
        try {
            host::decodeBitmapFile(bytes, "bg.bmp");
            // Reached only if nothing was thrown; without it a file wrongly accepted would pass.
            ADD_FAILURE() << "decoded";
        } catch (const host::LoadError& thrown) {
            // Only the start is compared, so a message may go on with more detail.
            EXPECT_TRUE(std::string(thrown.what()).starts_with(error)) << thrown.what();
        }
    }
}

TEST(BitmapFile, FilesMissingFoldersAndOversizedFilesAreRefusedBeforeReading) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("bitmap-file-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "huge.bmp") << "BM";
    // Extends the file to one byte over the limit without writing the contents, 32 * 1024 * 1024 +
    // 1 = 33554433 bytes.
    fs::resize_file(dir / "huge.bmp", host::kMaxBitmapFileSize + 1);
    // Nothing that is not a file is opened to wait on or read from.
    ASSERT_EQ(mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "missing.bmp", ": cannot read: no such file"},
        {dir, ": cannot read: it is a directory, not a background"},
        {dir / "huge.bmp", ": 33554433 bytes, larger than a background can be (32 MiB)"},
        {dir / "pipe.bmp", ": cannot read: it is a named pipe, not a background"},
        {"/dev/zero", ": cannot read: it is a device, not a background"},
    };
    for (const auto& [file, error] : cases) {
        SCOPED_TRACE(file);
        try {
            host::readBitmapFile(file);
            ADD_FAILURE() << "read";
        } catch (const host::LoadError& thrown) {
            EXPECT_TRUE(std::string(thrown.what()).starts_with(file.string() + error)) << thrown.what();
        }
    }
    fs::remove_all(dir);
}

// The fixture aircraft's background: its corners cut away in pure black, its
// frame in near-black, the panel in grey.
TEST(BitmapFile, TheFixtureAircraftsBackground) {
    const host::Image image =
        host::readBitmapFile(fs::path(FIXTURE_SOURCE_DIR) / "aircraft" / "panel" / "Panel_BG.bmp");
    // The size is asserted first, since the points read below must lie inside the picture.
    ASSERT_EQ(std::pair(image.width, image.height), std::pair(240, 120));
    EXPECT_EQ(image.at(0, 0), (host::Pixel{0, 0, 0, 255}));
    // One step from the pure black of the cut corners: the exact comparison fails if decoding
    // merges the two.
    EXPECT_EQ(image.at(0, 60), (host::Pixel{1, 1, 1, 255}));
    EXPECT_EQ(image.at(60, 60), (host::Pixel{70, 74, 78, 255}));
    EXPECT_EQ(image.at(120, 115), (host::Pixel{0, 0, 0, 255}));
}

}  // namespace
