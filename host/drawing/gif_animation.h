// Animated GIF: each frame the box that changed, in a palette of its own
// (palette.h), clear where the pixel did not change, left in place for the next
// frame to draw over; delays in hundredths of a second, counted from the start
// so they add up to the animation's time.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/drawing/animation.h"
#include "host/drawing/palette.h"

struct GifFileType;

namespace host {

class GifAnimation final : public AnimationEncoder {
public:
    GifAnimation();
    ~GifAnimation() override;

    void add(const Image& picture, const Image& before, const Box& changed, double seconds) override;
    std::vector<char> finish(double seconds) override;

private:
    struct Frame {
        IndexedPicture picture;
        int x, y;
        double seconds;
    };
    void open(int width, int height);
    void write(const Frame& frame, double until);
    void writeFrame(const IndexedPicture& picture, int x, int y, int delay);

    std::vector<char> bytes_;
    GifFileType* gif_ = nullptr;
    std::optional<Frame> pending_;  // written once the next frame says how long it shows
};

}  // namespace host
