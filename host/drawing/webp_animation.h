// Animated WebP, lossless: every frame exactly as drawn, the library keeping
// only the box that changed; times in milliseconds, counted from the start.
#pragma once

#include <vector>

#include "host/drawing/animation.h"

struct WebPAnimEncoder;

namespace host {

class WebpAnimation final : public AnimationEncoder {
public:
    WebpAnimation() = default;
    ~WebpAnimation() override;

    void add(const Image& picture, const Image& before, const Box& changed, double seconds) override;
    std::vector<char> finish(double seconds) override;

private:
    WebPAnimEncoder* encoder_ = nullptr;
};

}  // namespace host
