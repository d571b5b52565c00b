// A library's pictures: its bitmap resources decoded once, and drawn at each
// size a panel places the gauge, once; every placement of the library shares
// them. Read from the file alone: nothing of it runs here.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "host/drawing/image.h"
#include "host/drawing/resample.h"
#include "host/reader/pe_file.h"

namespace host {

class GaugeArt {
public:
    // Throws LoadError when the file cannot be read or its records do not read cleanly.
    explicit GaugeArt(const std::filesystem::path& file);

    const PeFile& file() const { return file_; }
    // The face: the root element's bitmap, as the file has it.
    std::uint32_t faceBitmap() const { return faceBitmap_; }
    std::uint32_t headerVersion() const { return headerVersion_; }
    int faceWidth() const { return faceWidth_; }
    int faceHeight() const { return faceHeight_; }

    // Throws LoadError when the gauge has no such bitmap.
    const Image& bitmap(std::uint32_t id) const;
    // The bitmap as a needle samples it: a pixel's alpha is 1 where it shows, and a transparent pixel is all
    // nought; a transparent border a pixel wide lies all round, so the four neighbours of any point less than a
    // pixel off the bitmap read without a check. Pixel (x, y) of the bitmap is (x + 1, y + 1) here.
    const Image& sampled(std::uint32_t id) const;
    // The bitmap lying at face point (x, y), drawn on a face placed at width x height.
    const Patch& placed(std::uint32_t id, Transparency transparency, int x, int y, int width, int height) const;
    // The face with these bitmaps over it (each at its face point), placed at width x height: what a gauge
    // shows under its first element that can move.
    struct Overlay {
        std::uint32_t bitmap;
        int x, y;
        auto operator<=>(const Overlay&) const = default;
    };
    const Image& base(std::uint32_t face, const std::vector<Overlay>& overlays, int width, int height) const;

private:
    PeFile file_;
    std::uint32_t faceBitmap_ = 0;
    std::uint32_t headerVersion_ = 0;
    int faceWidth_ = 0, faceHeight_ = 0;
    mutable std::mutex mutex_;  // the live page asks from its own threads
    mutable std::map<std::uint32_t, Image> bitmaps_;
    mutable std::map<std::uint32_t, Image> sampled_;
    mutable std::map<std::tuple<std::uint32_t, bool, int, int, int, int>, Patch> placed_;
    mutable std::map<std::tuple<std::uint32_t, std::vector<Overlay>, int, int>, Image> bases_;
};

// A library read afresh, its file having changed: its art, or why it cannot be read.
struct FreshArt {
    std::shared_ptr<GaugeArt> art;
    std::string problem;
};
FreshArt readArtAfresh(const std::filesystem::path& file);

// The libraries a panel draws, each read once however often it is placed.
class ArtShelf {
public:
    std::shared_ptr<GaugeArt> art(const std::filesystem::path& file);
    // The file changed and was read afresh (or could not be: the next art() reads it).
    void restock(const std::filesystem::path& file, const std::shared_ptr<GaugeArt>& fresh);

private:
    std::map<std::string, std::weak_ptr<GaugeArt>> shelf_;
};

}  // namespace host
