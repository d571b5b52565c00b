// A description's face and elements: pictures, places, readings and scales.
#include <algorithm>
#include <cmath>

#include "host/making/description/names.h"
#include "host/making/description/number_text.h"
#include "host/making/description/part_readers.h"
#include "host/making/description/readings.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host::making {
namespace {

// At this radius, rounding a point to whole pixels turns it by less than half a degree.
constexpr double kScaleRadius = 100;  // pixels from the turning point to a point set by angle

// A picture names a file in the description's folder or below it: no absolute
// path, no way up, nothing a shell or the build would read as its own.
PictureFile pictureFile(const Keys& keys, const toml::node& node, std::string_view key) {
    const std::string text = keys.text(node, key);
    const std::filesystem::path path(text);
    // Spelled out as ASCII ranges, so the answer does not depend on the locale; spaces and
    // accented letters are refused.
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    };
    bool inside = !text.empty() && path.is_relative();
    // Each part is tested alone, so separators never reach the character test: art/needle.png
    // passes as two parts, and ../needle.png fails at its first. This judges the text only; where
    // links lead is seen when readWithin resolves the file.
    for (const std::filesystem::path& part : path)
        inside = inside && part != "." && part != ".." && std::ranges::all_of(part.string(), plain);
    if (!inside)
        keys.fail(node, "'" + printable(text) + "' is not a picture in the description's folder: name a file there " +
                            "or below it, in letters, digits, '_', '-' and '.'");
    // Lowered first, so .PNG passes too. A path ending in a separator has no extension and is
    // refused here.
    const std::string extension = lowered(path.extension().string());
    if (extension != ".png" && extension != ".bmp")
        keys.fail(node, "'" + printable(text) + "' is not a PNG or BMP picture (.png, .bmp)");
    return {path, lineOf(node)};
}

std::uint32_t imageDepth(Keys& keys) {
    const toml::node* node = keys.take("depth");
    if (node == nullptr) return 24;
    const std::int64_t depth = keys.integer(*node, "depth", 8, 24);
    // The range above still admits the numbers in between, such as 16.
    if (depth != 8 && depth != 24) keys.fail(*node, "'depth' must be 24, or 8 for a picture with a palette");
    return std::uint32_t(depth);
}

// Each item is a pair, key then action. The key starts at 1, while an action may be 0; without
// 'failures' the list stays empty.
std::vector<Failure> failures(Keys& keys) {
    std::vector<Failure> list;
    if (const toml::node* node = keys.take("failures"))
        for (const toml::node& item : keys.array(*node, "failures", 1, 32)) {
            const toml::array& pair = keys.array(item, "failures", 2, 2);
            list.push_back({std::uint32_t(keys.integer(pair[0], "failures", 1, kMaxU32)),
                            std::uint32_t(keys.integer(pair[1], "failures", 0, kMaxU32))});
        }
    return list;
}

// What every element has: its name, picture number, depth, flags and failures.
Element commonParts(Keys& keys, const std::string& defaultName) {
    Element element;
    element.line = keys.line();
    const toml::node* name = keys.take("name");
    element.name = name != nullptr ? keys.text(*name, "name") : defaultName;
    // An element's default name is empty, the face's is not. When a name that was not given is the
    // problem, there is no node to point at, so need() is asked for the key instead.
    if (const std::string problem = recordNameProblem(element.name); !problem.empty())
        keys.fail(name != nullptr ? *name : keys.need("name"), problem);
    // 0 is not accepted, because numberBitmaps takes a 0 to mean that no number was given and
    // assigns one.
    if (const toml::node* id = keys.take("id")) element.bitmapId = std::uint32_t(keys.integer(*id, "id", 1, 0xffff));
    element.depth = imageDepth(keys);
    if (const toml::node* flags = keys.take("image_flags"))
        element.imageFlags = std::uint32_t(keys.integer(*flags, "image_flags", 0, kMaxU32));
    element.failures = failures(keys);
    return element;
}

// When an optional position is missing, x, y and positionLine stay 0, and that 0 makes checkPlaces
// report the element's own line.
void readPosition(Keys& keys, Element& element, bool required) {
    const toml::node* node = required ? &keys.need("position") : keys.take("position");
    if (node == nullptr) return;
    const std::vector<std::int32_t> at = keys.integers(*node, "position", 2, 0, kMaxSide);
    element.x = at[0];
    element.y = at[1];
    element.positionLine = lineOf(*node);
}

// A needle's scale: value and angle pairs (degrees clockwise from straight up,
// as on a clock face), or the records' own points px, py, value.
std::vector<ScalePoint> readScale(Keys& keys, const Element& needle) {
    const toml::node* angles = keys.take("scale");
    const toml::node* points = keys.take("points");
    // True when both keys are given or neither is. With both, the error points at 'points'; past
    // this test exactly one pointer is set, which the choices below depend on.
    if ((angles == nullptr) == (points == nullptr))
        keys.fail(angles != nullptr ? *points : keys.need("scale"),
                  "a needle takes its scale either as 'scale' (value, angle) or as 'points' (px, py, value)");
    std::vector<ScalePoint> scale;
    const toml::node& list = angles != nullptr ? *angles : *points;
    const std::string_view key = angles != nullptr ? "scale" : "points";
    for (const toml::node& item : keys.array(list, key, 2, 64)) {
        ScalePoint point;
        if (angles != nullptr) {
            const toml::array& pair = keys.array(item, key, 2, 2);
            point.value = keys.number(pair[0], key);
            const double radians = keys.number(pair[1], key) * std::acos(-1.0) / 180;
            // For a needle at 150, 150, an angle of 0 gives the point 150, 50 and an angle of 90
            // gives 250, 150. The cosine is subtracted because y grows downwards. The needle's
            // position must have been read before this.
            point.px = needle.x + std::int32_t(std::lround(kScaleRadius * std::sin(radians)));
            point.py = needle.y - std::int32_t(std::lround(kScaleRadius * std::cos(radians)));
        } else {
            const toml::array& triple = keys.array(item, key, 3, 3);
            // These points share the coordinates of the computed ones: they are not offsets from
            // the turning point. They may lie off the face, so negative numbers are allowed.
            point.px = std::int32_t(keys.integer(triple[0], key, -kMaxSide, kMaxSide));
            point.py = std::int32_t(keys.integer(triple[1], key, -kMaxSide, kMaxSide));
            point.value = keys.number(triple[2], key);
        }
        // Equal values are refused as well as falling ones. Written as a negated comparison, the
        // test would also refuse a NaN, which compares false with everything.
        if (!scale.empty() && !(point.value > scale.back().value))
            keys.fail(item, "the scale is out of order: its values must rise, and " + shortNumber(point.value) +
                                " follows " + shortNumber(scale.back().value));
        scale.push_back(point);
    }
    return scale;
}

// An axis is a table of its own and gets its own Keys, labelled with the axis and the element it
// belongs to. An empty result means that the strip does not move that way.
std::optional<Axis> readAxis(Keys& element, std::string_view key, Description& description) {
    const toml::node* node = element.take(key);
    if (node == nullptr) return std::nullopt;
    Keys keys(description, element.table(*node, key), "axis " + std::string(key) + " of " + element.what());
    Axis axis;
    axis.reading = readReading(keys, ReadingUse::Axis);
    const toml::node& range = keys.need("range");
    const toml::array& ends = keys.array(range, "range", 2, 2);
    axis.low = keys.number(ends[0], "range");
    axis.high = keys.number(ends[1], "range");
    // Equal ends would leave no span for the strip to move over; the negated form stops a NaN here
    // too.
    if (!(axis.high > axis.low)) keys.fail(range, "'range' must run from a low value to a higher one");
    keys.finish({"variable", "ratio", "linear", "range"});
    return axis;
}

ElementKind kindOf(Keys& keys) {
    const toml::node& node = keys.need("kind");
    const std::string kind = keys.text(node, "kind");
    // The match is exact, capitals included; a near miss only earns a suggestion in the error.
    if (kind == "static") return ElementKind::Static;
    if (kind == "icon") return ElementKind::Icon;
    if (kind == "needle") return ElementKind::Needle;
    if (kind == "strip") return ElementKind::Strip;
    keys.fail(node, "'" + printable(kind) + "' is not a kind of element: static, icon, needle or strip" +
                        didYouMean(kind, std::vector<std::string>{"static", "icon", "needle", "strip"}));
}

}  // namespace

// The index leaves out the face, so messages count the described elements from 1. The kind is read
// early because it decides which other keys are read.
Element readElement(Description& description, const toml::table& table, std::size_t index) {
    Keys keys(description, table, "element " + std::to_string(index + 1));
    Element element = commonParts(keys, "");
    element.kind = kindOf(keys);
    // The default is the face's name, whatever the author called it. Whether a given parent exists
    // and comes earlier is tested by checkParents, after all elements are read.
    if (const toml::node* parent = keys.take("parent")) element.parent = keys.text(*parent, "parent");
    else element.parent = description.elements.front().name;
    switch (element.kind) {
        case ElementKind::Static:
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            readPosition(keys, element, false);
            // Each kind closes with the full list of its keys, the common ones included. A key
            // added to commonParts therefore belongs in the lists of all four kinds and in that of
            // readFace.
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "picture", "position"});
            break;
        case ElementKind::Icon: {
            for (const toml::node& frame : keys.array(keys.need("frames"), "frames", 1, 64))
                element.pictures.push_back(pictureFile(keys, frame, "frames"));
            readPosition(keys, element, false);
            // The frames have to be read first, since their number is handed to the reading.
            element.reading = readReading(keys, ReadingUse::Icon, element.pictures.size());
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "frames", "position",
                         "variable", "ratio", "linear", "steps"});
            break;
        }
        case ElementKind::Needle: {
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            // Required here, unlike for the other kinds: readScale works out the points of an
            // angle scale from x and y.
            readPosition(keys, element, true);
            const std::vector<std::int32_t> pivot = keys.integers(keys.need("pivot"), "pivot", 2, 0, kMaxSide);
            element.pivotX = pivot[0];
            element.pivotY = pivot[1];
            element.reading = readReading(keys, ReadingUse::Needle);
            element.scale = readScale(keys, element);
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "picture", "position",
                         "pivot", "variable", "ratio", "linear", "scale", "points"});
            break;
        }
        case ElementKind::Strip:
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            // The window must come second: checkSizes takes picture 0 as the strip, and the bitmap
            // numbers follow this order.
            element.pictures.push_back(pictureFile(keys, keys.need("window"), "window"));
            readPosition(keys, element, false);
            element.xAxis = readAxis(keys, "x", description);
            element.yAxis = readAxis(keys, "y", description);
            if (!element.xAxis && !element.yAxis)
                description.fail(element.line, "a strip moves along 'x', 'y' or both: give [element.x] or [element.y]");
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "picture", "window",
                         "position", "x", "y"});
            break;
    }
    return element;
}

// The face takes no kind, parent or position, so it keeps the defaults: static, no parent, at 0,
// 0. Its name falls back to "face", which is then what elements without a 'parent' refer to.
Element readFace(Description& description, const toml::table& table) {
    Keys keys(description, table, "the face");
    Element face = commonParts(keys, "face");
    face.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
    keys.finish({"name", "id", "depth", "image_flags", "failures", "picture"});
    return face;
}

}  // namespace host::making
