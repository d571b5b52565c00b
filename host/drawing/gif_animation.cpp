/*
 * Encodes frames into a GIF in memory through giflib. A frame's delay is known only when the next
 * one's time arrives, so add holds each frame in pending_ and writes the one held before it. The
 * first add also opens the GIF and writes its header; finish writes the last frame, closes the GIF
 * and hands over the bytes. At least one add must come before finish.
 */
#include "host/drawing/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace host {
namespace {

// A GIF delay is 16 bits of hundredths of a second.
constexpr int kLongestDelay = 65535;

int hundredths(double seconds) { return int(std::lround(seconds * 100)); }

// giflib calls this for its output. UserData is the address of bytes_ as given to EGifOpen, so the
// GifAnimation must stay in place while the GIF is open. Returning the full length tells giflib
// that all was written.
int append(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<char>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

void check(int status, const char* what) {
    if (status != GIF_OK) throw std::runtime_error(std::string("cannot write the GIF ") + what);
}

// The changed box of the picture; pixels as they were before are clear, so what is shown stays.
Image changedPixels(const Image& picture, const Image& before, const Box& box) {
    Image out(box.width, box.height);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const Pixel& p = picture.at(box.x + x, box.y + y);
            // The first frame has an empty picture before it; contains is then false everywhere,
            // and each pixel is drawn.
            const bool kept = before.contains(box.x + x, box.y + y) && before.at(box.x + x, box.y + y) == p;
            out.at(x, y) = kept ? Pixel{} : Pixel{p.r, p.g, p.b, 255};
        }
    return out;
}

// What a frame takes to go on showing the one before: one clear pixel.
IndexedPicture nothingNew() { return {1, 1, {Pixel{}, Pixel{}}, {0}, 0}; }

}  // namespace

GifAnimation::GifAnimation() = default;

GifAnimation::~GifAnimation() {
    // Only for a GIF that finish did not close. Closing still writes to bytes_, which outlives
    // this body.
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifAnimation::open(int width, int height) {
    int error = 0;
    gif_ = EGifOpen(&bytes_, append, &error);
    if (gif_ == nullptr) throw std::runtime_error("cannot start a GIF");
    // Selects GIF89a, the version that has the loop, delay and transparency extensions.
    EGifSetGifVersion(gif_, true);
    check(EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr), "header");
    // Plays in a loop, for ever.
    static constexpr char kLoopName[] = "NETSCAPE2.0";
    static constexpr GifByteType kForever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop");
    check(EGifPutExtensionBlock(gif_, 11, kLoopName), "loop");
    check(EGifPutExtensionBlock(gif_, 3, kForever), "loop");
    check(EGifPutExtensionTrailer(gif_), "loop");
}

void GifAnimation::writeFrame(const IndexedPicture& picture, int x, int y, int delay) {
    // The frame is left in place when its time is up, which the clear pixels of the next frame
    // rely on to show what was there.
    const GraphicsControlBlock control{.DisposalMode = DISPOSE_DO_NOT,
                                       .UserInputFlag = false,
                                       .DelayTime = delay,
                                       .TransparentColor = picture.clear ? int(*picture.clear) : NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension), "frame");
    // A GIF palette holds a power of two colours.
    int size = 2;
    while (size < int(picture.palette.size())) size *= 2;
    // Five colours get a table of eight, the three spare ones black; giflib refuses a size that is
    // not a power of two.
    std::vector<GifColorType> colours(std::size_t(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    if (map == nullptr) throw std::runtime_error("cannot write the GIF frame");
    const int status = EGifPutImageDesc(gif_, x, y, picture.width, picture.height, false, map);
    // giflib has made its own copy by now. Freed before the status is checked, so that a throw
    // does not leak the map.
    GifFreeMapObject(map);
    check(status, "frame");
    std::vector<GifPixelType> row(std::size_t(picture.width));
    for (int r = 0; r < picture.height; ++r) {
        // EGifPutLine takes a writable row, so each one is copied out of the const picture.
        std::copy_n(&picture.indices[std::size_t(r) * std::size_t(picture.width)], picture.width, row.data());
        check(EGifPutLine(gif_, row.data(), picture.width), "frame");
    }
}

// A frame shown for 700 seconds needs 70000 hundredths: it gets 65535 itself, and one clear frame
// carries the other 4465.
void GifAnimation::write(const Frame& frame, double until) {
    // Both times are rounded before subtracting, so errors do not add up: at 18 pictures a second
    // the frames end at 6, 11 and 17, with delays of 6, 5 and 6.
    int delay = hundredths(until) - hundredths(frame.seconds);
    writeFrame(frame.picture, frame.x, frame.y, std::min(delay, kLongestDelay));
    // Longer than a delay holds: frames with nothing new carry the rest.
    for (delay -= kLongestDelay; delay > 0; delay -= kLongestDelay)
        writeFrame(nothingNew(), 0, 0, std::min(delay, kLongestDelay));
}

void GifAnimation::add(const Image& picture, const Image& before, const Box& changed, double seconds) {
    if (gif_ == nullptr) open(picture.width, picture.height);
    // The held frame ends where this one starts, and has to be written before pending_ is
    // replaced.
    if (pending_) write(*pending_, seconds);
    pending_ = Frame{quantize(changedPixels(picture, before, changed)), changed.x, changed.y, seconds};
}

std::vector<char> GifAnimation::finish(double seconds) {
    if (pending_) write(*pending_, seconds);
    pending_.reset();
    int error = 0;
    const int status = EGifCloseFile(gif_, &error);
    // Cleared before the check, so that the destructor does not close the GIF again if the check
    // throws.
    gif_ = nullptr;
    check(status, "end");
    // Taken only after closing, which adds the end of the file to bytes_.
    return std::move(bytes_);
}

}  // namespace host
