/*
 * Thins a run of pictures to the wanted frame rate, drops those that change nothing and passes the
 * rest, each with its changed box, to a GIF or WebP encoder.
 */
#include "host/drawing/animation.h"

#include <string>

#include "host/drawing/gif_animation.h"
#include "host/drawing/picture_difference.h"
#include "host/drawing/webp_animation.h"
#include "host/reader/text.h"

namespace host {

std::optional<AnimationFormat> animationFormat(const std::filesystem::path& file) {
    const std::string extension = lowerCase(file.extension().string());
    if (extension == ".gif") return AnimationFormat::Gif;
    if (extension == ".webp") return AnimationFormat::Webp;
    return std::nullopt;
}

std::unique_ptr<AnimationEncoder> animationEncoder(AnimationFormat format) {
    if (format == AnimationFormat::Gif) return std::make_unique<GifAnimation>();
    return std::make_unique<WebpAnimation>();
}

Animation::Animation(AnimationFormat format, int rate, int fps)
    : encoder_(animationEncoder(format)), rate_(rate), fps_(fps) {}

void Animation::add(const Image& picture) {
    const int n = pictures_++;
    // Kept where the count of frames at fps a second moves on.
    if (n > 0 && std::int64_t(n) * fps_ / rate_ == std::int64_t(n - 1) * fps_ / rate_) return;
    // Compared with the last frame encoded, not the last picture given, so changes that came in
    // skipped pictures are still found.
    const Box changed = frames_ == 0 ? Box{0, 0, picture.width, picture.height} : comparePictures(last_, picture).box;
    if (changed.width == 0) return;
    encoder_->add(picture, last_, changed, double(n) / rate_);
    last_ = picture;
    ++frames_;
}

std::vector<char> Animation::finish() { return encoder_->finish(seconds()); }

}  // namespace host
