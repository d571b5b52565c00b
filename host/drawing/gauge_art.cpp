/*
 * Reads a gauge library once and makes its pictures on demand, keeping each result for later
 * calls. They build on one another: bitmap decodes, sampled and placed work from that, and base
 * lays placed patches over the face. One mutex guards the maps; entries are never replaced or
 * erased, so a returned reference holds as long as the GaugeArt does. ArtShelf keeps only weak
 * pointers, so art lives while someone else holds it.
 */
#include "host/drawing/gauge_art.h"

#include "host/drawing/bitmap.h"
#include "host/reader/gauge_records.h"

namespace host {

GaugeArt::GaugeArt(const std::filesystem::path& file) : file_(PeFile::read(file)) {
    const ModuleView view(file_);
    const GaugeRecords records = readGaugeRecords(view);
    if (const Finding* error = records.firstError()) throw LoadError(error->rejection(file_.name()));
    faceBitmap_ = records.elements.front().record.u32("bitmapId");
    headerVersion_ = records.headerVersion;
    // A face that is absent or cannot be decoded fails here, in the constructor; placed() later
    // divides by this size.
    const Image& face = bitmap(faceBitmap_);
    faceWidth_ = face.width;
    faceHeight_ = face.height;
}

const Image& GaugeArt::bitmap(std::uint32_t id) const {
    // Held while decoding, so two threads that want the same bitmap decode it once.
    std::lock_guard lock(mutex_);
    auto found = bitmaps_.find(id);
    if (found == bitmaps_.end()) found = bitmaps_.emplace(id, loadBitmap(file_, id)).first;
    return found->second;
}

const Image& GaugeArt::sampled(std::uint32_t id) const {
    // Fetched before the lock: bitmap() takes the same mutex, which is not recursive.
    const Image& source = bitmap(id);
    std::lock_guard lock(mutex_);
    if (const auto found = sampled_.find(id); found != sampled_.end()) return found->second;
    Image padded(source.width + 2, source.height + 2);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (const Pixel& p = source.at(x, y); !isTransparent(p)) padded.at(x + 1, y + 1) = {p.r, p.g, p.b, 1};
    return sampled_.emplace(id, std::move(padded)).first->second;
}

const Patch& GaugeArt::placed(std::uint32_t id, Transparency transparency, int x, int y, int width,
                              int height) const {
    const auto key = std::make_tuple(id, transparency == Transparency::Opaque, x, y, width, height);
    {
        std::lock_guard lock(mutex_);
        if (const auto found = placed_.find(key); found != placed_.end()) return found->second;
    }
    // A face 200 wide placed at 100 gives a scale of 0.5.
    const double scaleX = double(width) / faceWidth_, scaleY = double(height) / faceHeight_;
    // The face fills the gauge; what lies on it fades at its edges into what is under it.
    const Edges edges = transparency == Transparency::Opaque ? Edges::Extend : Edges::Fade;
    Patch patch = resample(bitmap(id), transparency, edges, x, y, scaleX, scaleY);
    // The lock was let go while resampling, so another thread may have stored this patch
    // meanwhile. try_emplace then keeps the first, and references to it stay good.
    std::lock_guard lock(mutex_);
    return placed_.try_emplace(key, std::move(patch)).first->second;
}

const Image& GaugeArt::base(std::uint32_t face, const std::vector<Overlay>& overlays, int width, int height) const {
    const auto key = std::make_tuple(face, overlays, width, height);
    {
        std::lock_guard lock(mutex_);
        if (const auto found = bases_.find(key); found != bases_.end()) return found->second;
    }
    Image base(width, height, kBlack);
    const Clip all{0, 0, width, height};
    drawPatch(base, placed(face, Transparency::Opaque, 0, 0, width, height), 0, 0, all);
    // Later overlays cover earlier ones. The face point is already worked into the patch by
    // placed(), hence the offset 0, 0.
    for (const Overlay& overlay : overlays)
        drawPatch(base, placed(overlay.bitmap, Transparency::BlackIsClear, overlay.x, overlay.y, width, height), 0, 0,
                  all);
    std::lock_guard lock(mutex_);
    return bases_.try_emplace(key, std::move(base)).first->second;
}

namespace {

std::string shelfKey(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::weakly_canonical(file, error).string();
}

}  // namespace

FreshArt readArtAfresh(const std::filesystem::path& file) {
    try {
        return {std::make_shared<GaugeArt>(file), {}};
    } catch (const std::exception& error) {
        return {nullptr, error.what()};
    }
}

// The shelf does not keep the art alive: the caller must hold fresh for the next art() to find it.
void ArtShelf::restock(const std::filesystem::path& file, const std::shared_ptr<GaugeArt>& fresh) {
    if (fresh) shelf_[shelfKey(file)] = fresh;
    else shelf_.erase(shelfKey(file));
}

std::shared_ptr<GaugeArt> ArtShelf::art(const std::filesystem::path& file) {
    const std::string key = shelfKey(file);
    // A new key and art that has since been released both give null here, and the file is then
    // read. If that throws, the entry stays empty and the next call tries again.
    if (auto shared = shelf_[key].lock()) return shared;
    auto made = std::make_shared<GaugeArt>(file);
    shelf_[key] = made;
    return made;
}

}  // namespace host
