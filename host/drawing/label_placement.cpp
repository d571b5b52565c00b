#include "host/drawing/label_placement.h"

#include <algorithm>
#include <optional>

namespace host {
namespace {

constexpr int kStep = 2;      // pixels between the places tried
constexpr int kNearby = 240;  // how far from its box a label first looks for room
constexpr int kScanStep = 4;  // then anywhere in the picture, nearest first

struct Point {
    int x, y;
};

Point clampInto(const Box& box, Point p) {
    return {std::clamp(p.x, box.x, box.x + box.width - 1), std::clamp(p.y, box.y, box.y + box.height - 1)};
}

Point middle(const Box& box) { return {box.x + box.width / 2, box.y + box.height / 2}; }

class Placer {
public:
    Placer(const std::vector<LabelRequest>& requests, int width, int height)
        : requests_(requests), picture_{0, 0, width, height}, placed_(requests.size()) {}

    std::vector<PlacedLabel> place() {
        // Every label that fits inside its own box first, so none is pushed out by a neighbour's.
        for (std::size_t i = 0; i < requests_.size(); ++i) placeInside(i);
        for (std::size_t i = 0; i < requests_.size(); ++i)
            if (!placed_[i]) placeOutside(i);
        std::vector<PlacedLabel> out;
        for (const std::optional<PlacedLabel>& label : placed_) out.push_back(*label);
        return out;
    }

private:
    // Inside the picture, over no label placed so far and, where `clearOfBoxes`, over no other target.
    bool free(const Box& box, std::size_t self, bool clearOfBoxes) const {
        if (!box.inside(picture_)) return false;
        for (const std::optional<PlacedLabel>& label : placed_)
            if (label && label->box.overlaps(box)) return false;
        if (clearOfBoxes)
            for (std::size_t i = 0; i < requests_.size(); ++i)
                if (i != self && requests_[i].target.overlaps(box)) return false;
        return true;
    }

    void put(std::size_t i, std::vector<std::string> lines, Box box) {
        const Box& target = requests_[i].target;
        placed_[i] = PlacedLabel{target, std::move(lines), box, !box.overlaps(target)};
    }

    void placeInside(std::size_t i) {
        const Box& target = requests_[i].target;
        const Box inner{target.x + 1, target.y + 1, target.width - 2, target.height - 2};
        std::vector<std::string> lines = wrapLabel(requests_[i].text, inner.width, false);
        const Box box{inner.x, inner.y, labelWidth(lines), labelHeight(lines)};
        if (box.inside(inner) && free(box, i, false)) put(i, std::move(lines), box);
    }

    // Places touching the target's sides at a distance, nearest its top-left corner first.
    static std::vector<Point> ring(const Box& t, int width, int height, int distance) {
        std::vector<Point> points;
        for (int k = 0; k < std::max(t.width + width, t.height + height); k += kStep)
            for (const int offset : {k, -k}) {
                if (offset > -width && offset < t.width) {
                    points.push_back({t.x + offset, t.y + t.height + distance});
                    points.push_back({t.x + offset, t.y - height - distance});
                }
                if (offset > -height && offset < t.height) {
                    points.push_back({t.x + t.width + distance, t.y + offset});
                    points.push_back({t.x - width - distance, t.y + offset});
                }
                if (k == 0) break;
            }
        return points;
    }

    // The label at a place, where that is free.
    bool tryAt(std::size_t i, const std::vector<std::string>& lines, Point at, bool clearOfBoxes) {
        const Box box{at.x, at.y, labelWidth(lines), labelHeight(lines)};
        if (!free(box, i, clearOfBoxes)) return false;
        put(i, lines, box);
        return true;
    }

    void placeOutside(std::size_t i) {
        const Box& target = requests_[i].target;
        // Lines as narrow as the target, broken only at dots; or as wide as the picture allows.
        const std::vector<std::string> wide = wrapLabel(requests_[i].text, picture_.width);
        std::vector<std::vector<std::string>> shapes{wrapLabel(requests_[i].text, target.width - 2, false)};
        if (wide != shapes.front()) shapes.push_back(wide);
        // Starting inside the target and reaching out of it, where that covers no other target.
        for (const auto& lines : shapes)
            if (tryAt(i, lines, {target.x + 1, target.y + 1}, true)) return;
        for (const bool clearOfBoxes : {true, false})
            for (int distance = 0; distance <= kNearby; distance += kStep)
                for (const auto& lines : shapes)
                    for (const Point p : ring(target, labelWidth(lines), labelHeight(lines), distance))
                        if (tryAt(i, lines, p, clearOfBoxes)) return;
        if (placeAnywhere(i, wide)) return;
        // No room left at all: inside the picture at least, over what is there.
        const int width = std::min(labelWidth(wide), picture_.width);
        const int height = std::min(labelHeight(wide), picture_.height);
        const Point at =
            clampInto({0, 0, picture_.width - width + 1, picture_.height - height + 1}, {target.x, target.y});
        put(i, wide, {at.x, at.y, width, height});
    }

    bool placeAnywhere(std::size_t i, const std::vector<std::string>& lines) {
        const int width = labelWidth(lines), height = labelHeight(lines);
        const Point aim = middle(requests_[i].target);
        std::vector<Point> points;
        for (int y = 0; y + height <= picture_.height; y += kScanStep)
            for (int x = 0; x + width <= picture_.width; x += kScanStep) points.push_back({x, y});
        const auto far = [&](Point p) {
            const long dx = p.x + width / 2 - aim.x, dy = p.y + height / 2 - aim.y;
            return dx * dx + dy * dy;
        };
        std::ranges::sort(points, {}, far);
        for (const Point p : points)
            if (tryAt(i, lines, p, false)) return true;
        return false;
    }

    const std::vector<LabelRequest>& requests_;
    Box picture_;
    std::vector<std::optional<PlacedLabel>> placed_;
};

}  // namespace

std::vector<PlacedLabel> placeLabels(const std::vector<LabelRequest>& requests, int width, int height) {
    return Placer(requests, width, height).place();
}

void drawPlacedLabels(Image& canvas, const std::vector<PlacedLabel>& labels, Pixel ink, Pixel background) {
    for (const PlacedLabel& label : labels) {
        if (!label.leader) continue;
        // From the label's edge nearest the target's middle to the target's edge nearest the label's.
        const Point from = clampInto(label.box, middle(label.target)), to = clampInto(label.target, middle(label.box));
        drawLine(canvas, from.x, from.y, to.x, to.y, ink);
    }
    for (const PlacedLabel& label : labels) drawLabel(canvas, label.box.x, label.box.y, label.lines, ink, background);
}

}  // namespace host
