// The bitmaps the elements show: each one a resource, in a format the host
// draws, and for version-610 gauges in the language their host looks in.
#include <algorithm>
#include <set>

#include "host/checks/lint.h"
#include "host/reader/bitmap_format.h"
#include "host/reader/text.h"

namespace host {
namespace {

constexpr std::uint32_t kRadioLanguage = 1033;  // English (United States)

// A bitmap an element shows, and how a message names it.
struct Shown {
    std::uint32_t id;
    std::string name;
};

class BitmapChecks {
public:
    explicit BitmapChecks(Lint& lint)
        : lint_(lint), step_(lint.records.headerVersion == kVersion610 ? 3 : 1) {}

    void run() {
        for (const ElementNode& element : lint_.records.elements) {
            const RecordView& record = element.record;
            const std::uint32_t id = record.u32("bitmapId");
            switch (element.kind) {
                case kKindIcon: checkFrames(record); break;
                case kKindMovingImage:
                    if (check(record, {id, "bitmap " + hex(id)}))
                        check(record, {id + step_, "window bitmap " + hex(id + step_) + " (bitmapId + " +
                                                       std::to_string(step_) + ")"});
                    break;
                default: check(record, {id, "bitmap " + hex(id)}); break;
            }
        }
    }

private:
    // Up to the first frame that is missing.
    void checkFrames(const RecordView& icon) {
        const std::uint32_t id = icon.u32("bitmapId"), count = std::max(icon.u32("frameCount"), 1u);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t frame = id + k * step_;
            std::string name = "bitmap " + hex(frame) + " (frame " + std::to_string(k) + " of " + std::to_string(count);
            if (k > 0) name += ", bitmapId + " + std::to_string(k * step_);
            if (!check(icon, {frame, name + ")"})) return;
        }
    }

    // False when the bitmap is missing.
    bool check(const RecordView& element, const Shown& shown) {
        const Resource* resource = lint_.file.findResource(kBitmapResource, shown.id);
        if (resource == nullptr) {
            lint_.report("bitmaps", element, "bitmapId", shown.name + " is not among the module's bitmaps");
            return false;
        }
        if (!checked_.insert(shown.id).second) return true;  // said once, where first shown
        const BitmapFormat format = readBitmapFormat(resource->data);
        if (!format.problem.empty())
            lint_.report("bitmap-formats", element, "bitmapId", shown.name + ": " + format.problem);
        if (lint_.records.headerVersion == kVersion610 && !inRadioLanguage(shown.id))
            lint_.report("bitmap-language", element, "bitmapId",
                         shown.name + " is in language " + std::to_string(resource->language) + ", not 1033");
        return true;
    }

    bool inRadioLanguage(std::uint32_t id) const {
        return std::ranges::any_of(lint_.file.resources(), [&](const Resource& r) {
            return r.type == kBitmapResource && r.id == id && r.language == kRadioLanguage;
        });
    }

    Lint& lint_;
    const std::uint32_t step_;
    std::set<std::uint32_t> checked_;
};

}  // namespace

void checkBitmaps(Lint& lint) { BitmapChecks(lint).run(); }

}  // namespace host
