// Animations of a gauge's pictures: frames only where the picture changed, each
// shown for the ticks it stood, read back by giflib and libwebp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "animation_frames.h"
#include "host/drawing/animation.h"
#include "host/drawing/picture_difference.h"
#include "host/panel/panel.h"
#include "support.h"

namespace {

using host::Animation;
using host::AnimationFormat;
using host::Image;

// The engine speed dial at each speed: its needle over an anti-aliased face, thousands of colours.
std::vector<Image> dialAt(const std::vector<double>& speeds) {
    host::Panel dial(test::gaugePath("vorn_RPM_1"), {test::emptyDir()});
    std::vector<Image> pictures;
    for (const double rpm : speeds) {
        dial.variables().set(700, rpm);
        pictures.push_back(dial.picture());
    }
    return pictures;
}

std::vector<char> animate(AnimationFormat format, int rate, int fps, const std::vector<Image>& pictures) {
    Animation animation(format, rate, fps);
    for (const Image& picture : pictures) animation.add(picture);
    return animation.finish();
}

// A GIF frame holds 256 colours chosen for it, each pixel taking the nearest: the colours a face has most of
// come out nearly exact, a rare one (a pixel of anti-aliasing) up to an eighth of the range off.
bool withinPaletteError(const Image& shown, const Image& drawn) {
    if (shown.width != drawn.width || shown.height != drawn.height) return false;
    int largest = 0;
    double total = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
        const host::Pixel &a = shown.pixels[i], &b = drawn.pixels[i];
        for (const int error : {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) {
            largest = std::max(largest, error);
            total += error;
        }
    }
    const double mean = total / double(3 * drawn.pixels.size());
    return largest <= 32 && mean <= 0.5;
}

TEST(Animation, EachChangeIsAFrameShownForTheTicksItStood) {
    const std::vector<Image> dial = dialAt({0, 1000, 1500, 2500});
    // Ticks: 0 and 1 alike, 2, 3 to 5 alike, 6; at 18 a second the frames end at 2/18, 3/18, 6/18 and 7/18 s.
    const std::vector<Image> ticks = {dial[0], dial[0], dial[1], dial[2], dial[2], dial[2], dial[3]};
    const std::vector<Image> shown = {dial[0], dial[1], dial[2], dial[3]};

    const auto gif = test::decodeGif(animate(AnimationFormat::Gif, 18, 18, ticks));
    ASSERT_EQ(gif.size(), 4u);
    const int delays[] = {11, 6, 16, 6};  // hundredths, rounded from the start: 11, 17, 33, 39
    for (std::size_t i = 0; i < gif.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "GIF frame " << i);
        EXPECT_EQ(gif[i].hundredths, delays[i]);
        EXPECT_TRUE(withinPaletteError(gif[i].picture, shown[i]));
        // Only the box that changed is in the file.
        const host::Box box = i == 0 ? host::Box{0, 0, shown[0].width, shown[0].height}
                                     : host::comparePictures(shown[i - 1], shown[i]).box;
        EXPECT_EQ(gif[i].box, (std::array{box.x, box.y, box.width, box.height}));
    }

    const auto webp = test::decodeWebp(animate(AnimationFormat::Webp, 18, 18, ticks));
    ASSERT_EQ(webp.size(), 4u);
    const int ends[] = {111, 167, 333, 389};
    for (std::size_t i = 0; i < webp.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "WebP frame " << i);
        EXPECT_EQ(webp[i].endMs, ends[i]);
        EXPECT_EQ(webp[i].picture, shown[i]);  // lossless
    }
}

TEST(Animation, FewerFramesASecondKeepEveryTicksTime) {
    std::vector<double> speeds(18);
    std::iota(speeds.begin(), speeds.end(), 0);
    for (double& rpm : speeds) rpm = 500 + rpm * 100;
    const std::vector<Image> ticks = dialAt(speeds);

    // Six a second: ticks 0, 3, 6, 9, 12 and 15, each shown until the next, the last until the second is up.
    const auto gif = test::decodeGif(animate(AnimationFormat::Gif, 18, 6, ticks));
    ASSERT_EQ(gif.size(), 6u);
    const int delays[] = {17, 16, 17, 17, 16, 17};
    for (std::size_t i = 0; i < gif.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_EQ(gif[i].hundredths, delays[i]);
        EXPECT_TRUE(withinPaletteError(gif[i].picture, ticks[3 * i]));
    }
}

TEST(Animation, AStillPictureOutlastsTheLongestGifDelay) {
    // A picture a second: one for 699 s, 69900 hundredths, more than a GIF delay's 65535; then another for 1 s.
    const std::vector<Image> dial = dialAt({1200, 1300});
    std::vector<Image> ticks(699, dial[0]);
    ticks.push_back(dial[1]);

    const auto gif = test::decodeGif(animate(AnimationFormat::Gif, 1, 1, ticks));
    ASSERT_EQ(gif.size(), 3u);
    EXPECT_EQ(gif[0].hundredths, 65535);
    EXPECT_EQ(gif[1].hundredths, 69900 - 65535);
    EXPECT_EQ(gif[1].picture, gif[0].picture);
    EXPECT_EQ(gif[2].hundredths, 100);

    const auto webp = test::decodeWebp(animate(AnimationFormat::Webp, 1, 1, ticks));
    ASSERT_EQ(webp.size(), 2u);
    EXPECT_EQ(webp[0].endMs, 699000);
    EXPECT_EQ(webp[1].endMs, 700000);
}

}  // namespace
