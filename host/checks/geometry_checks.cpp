// Where things lie on the gauge: needle scales, element positions and mouse
// areas, against the face the root element shows.
#include <cstdio>
#include <optional>

#include "host/checks/lint.h"
#include "host/reader/bitmap_format.h"

namespace host {
namespace {

// The sizes are 64-bit so that sums such as x + width - 1 in checkMouseAreas are compared without
// overflow.
struct Face {
    std::int64_t width, height;

    // The far edges are excluded: a 200 x 100 face holds (199, 99) but neither (200, 99) nor (199,
    // 100).
    bool contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::string shown() const { return std::to_string(width) + " x " + std::to_string(height); }
};

// The root element's bitmap, when it is one the host can draw (the bitmap checks say when not).
std::optional<Face> faceOf(const Lint& lint) {
    // The first element is taken as the root, so an empty list has to be turned away before
    // elements[0] is read.
    if (lint.records.elements.empty()) return std::nullopt;
    const Resource* bitmap = lint.file.findResource(kBitmapResource, lint.records.elements[0].record.u32("bitmapId"));
    if (bitmap == nullptr) return std::nullopt;
    const BitmapFormat format = readBitmapFormat(bitmap->data);
    if (!format.problem.empty()) return std::nullopt;
    return Face{format.width, format.height};
}

// Writes with %g, so 20.0 reads as "20" in a message, with at most six significant digits.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The loop over the points starts at the second one, so a scale of one point or none has nothing
// to compare. Only neighbours are compared: 10, 20, 20, 15 gives two findings, one at the second
// 20 and one at 15.
void checkScales(Lint& lint) {
    for (const ElementNode& element : lint.records.elements) {
        if (element.kind != kKindNeedle) continue;
        if (element.record.u32("scaleCount") == 0)
            lint.report("scales", element.record, "scaleCount", "is 0: the needle has no scale points");
        for (std::size_t i = 1; i < element.scale.size(); ++i) {
            const double value = element.scale[i].f64("value"), before = element.scale[i - 1].f64("value");
            // Negated rather than written as value <= before, so that a NaN on either side, for
            // which every comparison is false, is reported too.
            if (!(value > before))
                lint.report("scales", element.scale[i], "value",
                            number(value) + " is not above the value of the point before it, " + number(before));
        }
    }
}

void checkPlacement(Lint& lint, const Face& face) {
    // Starts at 1 because element 0 is the root, whose bitmap is the face itself.
    for (std::size_t i = 1; i < lint.records.elements.size(); ++i) {
        const ElementNode& element = lint.records.elements[i];
        const std::int32_t x = element.record.i32("posX"), y = element.record.i32("posY");
        if (face.contains(x, y)) continue;
        const std::string what = element.kind == kKindNeedle ? "the turning point (" : "the position (";
        // Testing x against row 0 tells which coordinate to name. On a 200 x 100 face (50, 120)
        // names posY, while (250, 120), off both ways, names posX.
        lint.report("placement", element.record, face.contains(x, 0) ? "posY" : "posX",
                    what + std::to_string(x) + ", " + std::to_string(y) + ") lies off the face, " + face.shown());
    }
}

void checkMouseAreas(Lint& lint, const std::optional<Face>& face) {
    for (const MouseArea& area : lint.records.mouseRects) {
        if (area.kind != kRectChild) continue;
        const RecordView& rect = area.record;
        // Widened before the addition, so an origin and an offset both near the 32-bit limit still
        // give the true position.
        const std::int64_t x = std::int64_t{area.originX} + rect.i32("rectX"),
                           y = std::int64_t{area.originY} + rect.i32("rectY");
        const std::int64_t width = rect.i32("rectWidth"), height = rect.i32("rectHeight");
        const std::string box = "the box at (" + std::to_string(x) + ", " + std::to_string(y) + "), " +
                                std::to_string(width) + " x " + std::to_string(height) + ",";
        // An empty box is settled first, since the last pixel at x + width - 1 means something
        // only for a positive size. On a 200-wide face a box at 190 of width 10 ends at 199 and
        // fits; width 11 ends at 200 and is reported.
        if (width <= 0 || height <= 0)
            lint.report("mouse-areas", rect, "", box + " is empty");
        else if (face && !(face->contains(x, y) && face->contains(x + width - 1, y + height - 1)))
            lint.report("mouse-areas", rect, "", box + " does not lie on the face, " + face->shown());
    }
}

}  // namespace

// Scales need no face. Without one, placement is skipped, but mouse areas are still checked for
// empty boxes, which is why that check takes the optional itself.
void checkGeometry(Lint& lint) {
    checkScales(lint);
    const std::optional<Face> face = faceOf(lint);
    if (face) checkPlacement(lint, *face);
    checkMouseAreas(lint, face);
}

}  // namespace host
