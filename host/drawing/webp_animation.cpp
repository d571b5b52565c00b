/*
 * Collects pictures into a lossless animated WebP held in memory. The first picture added creates
 * the encoder and fixes the canvas size; each picture is then encoded with its start time, and
 * finish closes the last one and returns the file's bytes. Library failures surface as exceptions.
 */
#include "host/drawing/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace host {
namespace {

// Rounds rather than truncates: 0.0167 s becomes 17 ms, not 16.
int milliseconds(double seconds) { return int(std::lround(seconds * 1000)); }

// The encoder's text is copied into the exception, which therefore outlives the encoder.
[[noreturn]] void cannotWrite(WebPAnimEncoder* encoder) {
    const char* why = encoder != nullptr ? WebPAnimEncoderGetError(encoder) : nullptr;
    throw std::runtime_error(std::string("cannot write the WebP animation") + (why != nullptr && *why ? ": " : "") +
                             (why != nullptr ? why : ""));
}

}  // namespace

WebpAnimation::~WebpAnimation() { WebPAnimEncoderDelete(encoder_); }

void WebpAnimation::add(const Image& picture, const Image&, const Box&, double seconds) {
    // The import below reads the pixels as raw bytes, four to a pixel with no padding.
    static_assert(sizeof(Pixel) == 4);
    if (encoder_ == nullptr) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options)) cannotWrite(nullptr);
        options.kmax = 0;  // no key frames put in: nobody seeks in a picture this short, and each costs the whole frame
        encoder_ = WebPAnimEncoderNew(picture.width, picture.height, &options);
        if (encoder_ == nullptr) cannotWrite(nullptr);
    }
    WebPConfig config;
    if (!WebPConfigInit(&config)) cannotWrite(encoder_);
    config.lossless = 1;
    WebPPicture frame;
    if (!WebPPictureInit(&frame)) cannotWrite(encoder_);
    // Lossless coding works on ARGB samples, so the import must fill those rather than YUV planes.
    frame.use_argb = 1;
    frame.width = picture.width;
    frame.height = picture.height;
    const bool imported = WebPPictureImportRGBA(&frame, reinterpret_cast<const std::uint8_t*>(picture.pixels.data()),
                                                picture.width * 4) != 0;
    const bool added = imported && WebPAnimEncoderAdd(encoder_, &frame, milliseconds(seconds), &config) != 0;
    // Freed before the check, because WebPPicture has no destructor to release its buffer when
    // cannotWrite throws.
    WebPPictureFree(&frame);
    if (!added) cannotWrite(encoder_);
}

std::vector<char> WebpAnimation::finish(double seconds) {
    if (encoder_ == nullptr) cannotWrite(nullptr);
    WebPData data;
    WebPDataInit(&data);
    // The null frame only marks the end time. With pictures at 0 and 0.5 s, finish(1.2) shows the
    // last for 700 ms.
    if (WebPAnimEncoderAdd(encoder_, nullptr, milliseconds(seconds), nullptr) == 0 ||
        WebPAnimEncoderAssemble(encoder_, &data) == 0)
        cannotWrite(encoder_);
    std::vector<char> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}

}  // namespace host
