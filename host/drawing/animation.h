// Pictures over time as one animated file that plays in a loop, a GIF or a
// WebP: a panel's ticks, one picture each.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/label.h"

namespace host {

enum class AnimationFormat { Gif, Webp };

// By the file's extension, .gif or .webp; none for any other.
std::optional<AnimationFormat> animationFormat(const std::filesystem::path& file);

// How one format writes frames. Each frame is shown from its time until the next one's.
class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // `picture` from `seconds` on; `changed` is the box where it differs from
    // `before`, the frame before it (for the first frame: empty, and the whole picture).
    virtual void add(const Image& picture, const Image& before, const Box& changed, double seconds) = 0;
    // The file, the last frame shown until `seconds`.
    virtual std::vector<char> finish(double seconds) = 0;
};

std::unique_ptr<AnimationEncoder> animationEncoder(AnimationFormat format);

// Pictures that come `rate` a second, kept at most `fps` a second, evenly: a
// kept picture is shown from its own time until the next kept one's, so the
// animation takes the time the pictures did. A picture like the frame before it
// makes no frame of its own but shows that one longer.
class Animation {
public:
    Animation(AnimationFormat format, int rate, int fps);

    // The picture that comes next.
    void add(const Image& picture);
    // The file, ending when the next picture would have come.
    std::vector<char> finish();

    int frames() const { return frames_; }
    double seconds() const { return double(pictures_) / rate_; }

private:
    std::unique_ptr<AnimationEncoder> encoder_;
    int rate_, fps_;
    int pictures_ = 0, frames_ = 0;
    Image last_;  // the picture of the last frame
};

}  // namespace host
