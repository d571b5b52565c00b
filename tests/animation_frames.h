// Animations read back as a viewer shows them: each frame the whole picture,
// with how long it stays. GIF through giflib, WebP through libwebp's decoder.
#pragma once

#include <gif_lib.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/drawing/image.h"

namespace test {

struct ShownFrame {
    host::Image picture;
    int hundredths = 0;           // GIF: how long it shows
    std::array<int, 4> box = {};  // GIF: the box the frame draws: x, y, width, height
    int endMs = 0;                // WebP: when it stops showing, from the start
};

struct GifBytes {
    const std::vector<char>* bytes;
    std::size_t at = 0;
};

inline int readGifBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* in = static_cast<GifBytes*>(gif->UserData);
    const std::size_t n = std::min(std::size_t(length), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, n);
    in->at += n;
    return int(n);
}

// Each frame drawn over the ones before (frames are left in place), clear pixels showing what was there.
// Empty when giflib cannot read it.
inline std::vector<ShownFrame> decodeGif(const std::vector<char>& bytes) {
    GifBytes in{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, readGifBytes, &error);
    if (gif == nullptr) return {};
    std::vector<ShownFrame> frames;
    if (DGifSlurp(gif) == GIF_OK) {
        host::Image canvas(gif->SWidth, gif->SHeight);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, i, &control);
            const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
            const GifImageDesc& desc = image.ImageDesc;
            for (int y = 0; y < desc.Height; ++y)
                for (int x = 0; x < desc.Width; ++x) {
                    const int index = image.RasterBits[y * desc.Width + x];
                    if (index == control.TransparentColor || !canvas.contains(desc.Left + x, desc.Top + y)) continue;
                    const GifColorType& c = map->Colors[index];
                    canvas.at(desc.Left + x, desc.Top + y) = {c.Red, c.Green, c.Blue, 255};
                }
            frames.push_back({canvas, control.DelayTime, {desc.Left, desc.Top, desc.Width, desc.Height}, 0});
        }
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// Empty when libwebp cannot read it.
inline std::vector<ShownFrame> decodeWebp(const std::vector<char>& bytes) {
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return {};
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    std::vector<ShownFrame> frames;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &end)) break;
        host::Image picture(int(info.canvas_width), int(info.canvas_height));
        std::memcpy(picture.pixels.data(), rgba, picture.pixels.size() * sizeof(host::Pixel));
        frames.push_back({std::move(picture), 0, {}, end});
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

}  // namespace test
