// The description's text: the gauge, its face, its elements and click areas,
// each key checked where it is read and every error at its line.
#include <algorithm>
#include <cmath>
#include <set>

#include "host/commands/describe/description.h"
#include "host/commands/describe/names.h"
#include "host/commands/describe/number_text.h"
#include "host/commands/describe/readings.h"
#include "host/commands/describe/toml_keys.h"
#include "host/commands/gauge_name.h"
#include "host/panel/catalogue.h"
#include "host/panel/text_file.h"
#include "host/reader/mouse_names.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host::describe {
namespace {

// Reads a gauge description in TOML into a Description and stops at the first mistake with a
// DescriptionError that names file and line. readDescription leads: the gauge's own keys, the
// face, the elements, the areas, then the checks that need them all together. Each table is
// wrapped in a Keys, from which a reader takes the keys it knows before it calls finish with the
// list of those that belong there. The face is always the first of the elements, and the default
// parent, the parent check and the picture numbers count on that.
constexpr std::int64_t kMaxU32 = 0xffffffff;
constexpr std::int64_t kMaxSide = 16383;              // pixels, as far as the workbench draws
constexpr std::uint32_t kFaceBitmap = 0x100;          // where the shipped gauges number their face
constexpr std::uint32_t kFirstElementBitmap = 0x1100; // and their elements, a hundred apart
constexpr double kScaleRadius = 100;                  // pixels from the turning point to a point set by angle

// A picture names a file in the description's folder or below it: no absolute
// path, no way up, nothing a shell or the build would read as its own.
PictureFile pictureFile(const Keys& keys, const toml::node& node, std::string_view key) {
    const std::string text = keys.text(node, key);
    const std::filesystem::path path(text);
    // Spelled out as ASCII ranges, so the answer does not hang on the locale and a space, colon,
    // backslash or accented letter is refused.
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    };
    // An empty path counts as relative, so empty text needs its own test.
    bool inside = !text.empty() && path.is_relative();
    // Tests the path part by part: art/plate.png passes as art and plate.png. The parts . and ..
    // are named because they are made of dots, which plain lets through.
    for (const std::filesystem::path& part : path)
        inside = inside && part != "." && part != ".." && std::ranges::all_of(part.string(), plain);
    if (!inside)
        keys.fail(node, "'" + printable(text) + "' is not a picture in the description's folder: name a file there " +
                            "or below it, in letters, digits, '_', '-' and '.'");
    // The ending is compared in lower case, so PLATE.PNG is accepted; the path itself keeps its
    // spelling.
    const std::string extension = lowered(path.extension().string());
    if (extension != ".png" && extension != ".bmp")
        keys.fail(node, "'" + printable(text) + "' is not a PNG or BMP picture (.png, .bmp)");
    // The path stays relative to the description's folder, and the line goes with it so that a
    // picture can be traced to where it was named.
    return {path, lineOf(node)};
}

// A missing key means 24. The range check alone would let 16 through, so the two allowed values
// are tested once more.
std::uint32_t imageDepth(Keys& keys) {
    const toml::node* node = keys.take("depth");
    if (node == nullptr) return 24;
    const std::int64_t depth = keys.integer(*node, "depth", 8, 24);
    if (depth != 8 && depth != 24) keys.fail(*node, "'depth' must be 24, or 8 for a picture with a palette");
    return std::uint32_t(depth);
}

// Reads a list of 1 to 32 pairs; without the key the list is empty. The first number of a pair
// starts at 1, the second may be 0.
std::vector<Failure> failures(Keys& keys) {
    std::vector<Failure> list;
    if (const toml::node* node = keys.take("failures"))
        for (const toml::node& item : keys.array(*node, "failures", 1, 32)) {
            const toml::array& pair = keys.array(item, "failures", 2, 2);
            // The ranges end at the largest 32-bit value, so the casts lose nothing.
            list.push_back({std::uint32_t(keys.integer(pair[0], "failures", 1, kMaxU32)),
                            std::uint32_t(keys.integer(pair[1], "failures", 0, kMaxU32))});
        }
    return list;
}

// What every element has: its name, picture number, depth, flags and failures.
Element commonParts(Keys& keys, const std::string& defaultName) {
    // The caller's default decides what a missing name means: the face falls back to "face", while
    // an element passes an empty string, which goes through the same name check as a written one.
    Element element;
    element.line = keys.line();
    const toml::node* name = keys.take("name");
    element.name = name != nullptr ? keys.text(*name, "name") : defaultName;
    if (const std::string problem = recordNameProblem(element.name); !problem.empty())
        keys.fail(name != nullptr ? *name : keys.need("name"), problem);
    // Numbers start at 1 because numberBitmaps takes 0 to mean that none was given and fills one
    // in.
    if (const toml::node* id = keys.take("id")) element.bitmapId = std::uint32_t(keys.integer(*id, "id", 1, 0xffff));
    element.depth = imageDepth(keys);
    if (const toml::node* flags = keys.take("image_flags"))
        element.imageFlags = std::uint32_t(keys.integer(*flags, "image_flags", 0, kMaxU32));
    element.failures = failures(keys);
    return element;
}

// With required, the key is asked for through need; otherwise a missing one leaves x and y as they
// were.
void readPosition(Keys& keys, Element& element, bool required) {
    const toml::node* node = required ? &keys.need("position") : keys.take("position");
    if (node == nullptr) return;
    const std::vector<std::int32_t> at = keys.integers(*node, "position", 2, 0, kMaxSide);
    element.x = at[0];
    element.y = at[1];
}

// A needle's scale: value and angle pairs (degrees clockwise from straight up,
// as on a clock face), or the records' own points px, py, value.
std::vector<ScalePoint> readScale(Keys& keys, const Element& needle) {
    // The needle's position must have been read by now, since points set by angle are worked out
    // from it.
    const toml::node* angles = keys.take("scale");
    const toml::node* points = keys.take("points");
    // True when both keys are missing or both are given. With both, the error points at 'points';
    // with neither, at the missing 'scale'.
    if ((angles == nullptr) == (points == nullptr))
        keys.fail(angles != nullptr ? *points : keys.need("scale"),
                  "a needle takes its scale either as 'scale' (value, angle) or as 'points' (px, py, value)");
    std::vector<ScalePoint> scale;
    const toml::node& list = angles != nullptr ? *angles : *points;
    const std::string_view key = angles != nullptr ? "scale" : "points";
    // One loop serves both forms, and both end as points with a value. At least two are needed to
    // span a range.
    for (const toml::node& item : keys.array(list, key, 2, 64)) {
        ScalePoint point;
        if (angles != nullptr) {
            const toml::array& pair = keys.array(item, key, 2, 2);
            point.value = keys.number(pair[0], key);
            // acos(-1) is pi, so this turns degrees into radians.
            const double radians = keys.number(pair[1], key) * std::acos(-1.0) / 180;
            // Zero degrees is straight up, so the sine goes to x and the cosine to y, subtracted
            // because y grows downwards. With the needle at (80, 80), 0 degrees gives (80, -20),
            // 90 gives (180, 80) and -120 gives (-7, 130).
            point.px = needle.x + std::int32_t(std::lround(kScaleRadius * std::sin(radians)));
            point.py = needle.y - std::int32_t(std::lround(kScaleRadius * std::cos(radians)));
        } else {
            const toml::array& triple = keys.array(item, key, 3, 3);
            // Points may be negative, unlike positions: a scale point may lie off the face, as
            // those worked out from angles can.
            point.px = std::int32_t(keys.integer(triple[0], key, -kMaxSide, kMaxSide));
            point.py = std::int32_t(keys.integer(triple[1], key, -kMaxSide, kMaxSide));
            point.value = keys.number(triple[2], key);
        }
        // Written as not greater, so an equal value is refused, and a NaN as well, for which each
        // comparison is false.
        if (!scale.empty() && !(point.value > scale.back().value))
            keys.fail(item, "the scale is out of order: its values must rise, and " + shortNumber(point.value) +
                                " follows " + shortNumber(scale.back().value));
        scale.push_back(point);
    }
    return scale;
}

// A strip may move along one axis alone, so a missing table is no error here; readElement checks
// that at least one is there.
std::optional<Axis> readAxis(Keys& element, std::string_view key, Description& description) {
    const toml::node* node = element.take(key);
    if (node == nullptr) return std::nullopt;
    // The axis is a table of its own and gets its own Keys, with a title that also names the
    // element, so a message says which axis of which element is wrong.
    Keys keys(description, element.table(*node, key), "axis " + std::string(key) + " of " + element.what());
    Axis axis;
    axis.reading = readReading(keys, ReadingUse::Axis);
    const toml::node& range = keys.need("range");
    const toml::array& ends = keys.array(range, "range", 2, 2);
    axis.low = keys.number(ends[0], "range");
    axis.high = keys.number(ends[1], "range");
    // An empty range, low equal to high, is refused like a reversed one; the negated test catches
    // NaN too.
    if (!(axis.high > axis.low)) keys.fail(range, "'range' must run from a low value to a higher one");
    keys.finish({"variable", "ratio", "linear", "range"});
    return axis;
}

// The function has no return after the last test: it relies on keys.fail to throw.
ElementKind kindOf(Keys& keys) {
    const toml::node& node = keys.need("kind");
    const std::string kind = keys.text(node, "kind");
    if (kind == "static") return ElementKind::Static;
    if (kind == "icon") return ElementKind::Icon;
    if (kind == "needle") return ElementKind::Needle;
    if (kind == "strip") return ElementKind::Strip;
    keys.fail(node, "'" + printable(kind) + "' is not a kind of element: static, icon, needle or strip" +
                        didYouMean(kind, std::vector<std::string>{"static", "icon", "needle", "strip"}));
}

// index counts from 0, messages count from 1. The common keys and the kind come first, because the
// kind decides which other keys are read and allowed.
Element readElement(Description& description, const toml::table& table, std::size_t index) {
    Keys keys(description, table, "element " + std::to_string(index + 1));
    Element element = commonParts(keys, "");
    element.kind = kindOf(keys);
    // Without a parent the element hangs on the face. This needs the face to be in the list
    // already, since front() of an empty list is undefined.
    if (const toml::node* parent = keys.take("parent")) element.parent = keys.text(*parent, "parent");
    else element.parent = description.elements.front().name;
    // Each kind hands finish its own list of keys, so a key added to one kind has to be both read
    // in its case and named in that case's list.
    switch (element.kind) {
        case ElementKind::Static:
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            readPosition(keys, element, false);
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "picture", "position"});
            break;
        case ElementKind::Icon: {
            // The order of the frames is kept, and numberBitmaps gives them consecutive numbers in
            // that order.
            for (const toml::node& frame : keys.array(keys.need("frames"), "frames", 1, 64))
                element.pictures.push_back(pictureFile(keys, frame, "frames"));
            readPosition(keys, element, false);
            // Takes the number of frames, so the pictures must be read before this.
            element.reading = readReading(keys, ReadingUse::Icon, element.pictures.size());
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "frames", "position",
                         "variable", "ratio", "linear", "steps"});
            break;
        }
        case ElementKind::Needle: {
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            // Required here and optional for the other kinds: it is the needle's turning point on
            // the face, and readScale below works from it.
            readPosition(keys, element, true);
            // The same turning point, measured in the needle's own picture.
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
            // The order is fixed: the strip's picture first, its window second, so the window gets
            // the number after the strip's.
            element.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
            element.pictures.push_back(pictureFile(keys, keys.need("window"), "window"));
            readPosition(keys, element, false);
            element.xAxis = readAxis(keys, "x", description);
            element.yAxis = readAxis(keys, "y", description);
            // Neither key exists, so there is no place in the text to point at and the error names
            // the element's own line.
            if (!element.xAxis && !element.yAxis)
                description.fail(element.line, "a strip moves along 'x', 'y' or both: give [element.x] or [element.y]");
            keys.finish({"name", "kind", "parent", "id", "depth", "image_flags", "failures", "picture", "window",
                         "position", "x", "y"});
            break;
    }
    return element;
}

// The face has no kind, parent or position to read, and those keys are not in its list.
Element readFace(Description& description, const toml::table& table) {
    Keys keys(description, table, "the face");
    Element face = commonParts(keys, "face");
    face.pictures.push_back(pictureFile(keys, keys.need("picture"), "picture"));
    keys.finish({"name", "id", "depth", "image_flags", "failures", "picture"});
    return face;
}

// A number is taken as it stands, from -1 up, whether or not it has a name.
std::int32_t cursorOf(const Keys& keys, const toml::node& node) {
    if (node.is_integer()) return std::int32_t(keys.integer(node, "cursor", -1, 0x7fffffff));
    const std::string name = keys.text(node, "cursor");
    std::vector<std::string> names;
    // Looks a name up by asking for the name of each cursor from -1 to 255 and comparing, so there
    // is no second table to keep in step. Names that contain a space can match but are not offered
    // as suggestions.
    for (std::int32_t cursor = -1; cursor < 256; ++cursor) {
        if (cursorName(cursor) == name) return cursor;
        if (cursorName(cursor).find(' ') == std::string::npos) names.push_back(cursorName(cursor));
    }
    keys.fail(node, "'" + printable(name) + "' is not a cursor: a number or one of increment, decrement, switch" +
                        didYouMean(name, names));
}

// A number is not looked up, which lets a description use an event the catalogue does not have; 0
// is refused.
std::uint32_t keyEventOf(const Keys& keys, const toml::node& node) {
    if (node.is_integer()) return std::uint32_t(keys.integer(node, "event", 1, kMaxU32));
    const std::string name = keys.text(node, "event");
    if (const KeyEvent* event = findKeyEvent(name)) return event->id;
    // Built after the lookup has failed, just to suggest a near name.
    std::vector<std::string> names;
    for (const KeyEvent& event : keyEvents()) names.emplace_back(event.name);
    keys.fail(node, "no key event is called '" + printable(name) + "'" + didYouMean(name, names) +
                        "; give one the workbench does not know by its number");
}

// Text that becomes a C string in the plug-in: printable ASCII.
std::string plainText(const Keys& keys, const toml::node& node, std::string_view key) {
    const std::string text = keys.text(node, key);
    // Control characters such as a line break are refused. Bytes from 0x80 up fail whether char is
    // signed or not: as negative numbers they are below 0x20, as positive ones they are not below
    // 0x7f.
    const bool plain = std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
    if (text.empty() || text.size() > 200 || !plain)
        keys.fail(node, "'" + std::string(key) + "' must be 1 to 200 printable ASCII characters");
    return text;
}

// Only the box and the event are required; a missing cursor, value or sound leaves the field as
// Area sets it.
Area readArea(Description& description, const toml::table& table, std::size_t index) {
    Keys keys(description, table, "area " + std::to_string(index + 1));
    Area area;
    area.line = keys.line();
    const std::vector<std::int32_t> box = keys.integers(keys.need("box"), "box", 4, 0, kMaxSide);
    area.x = box[0];
    area.y = box[1];
    area.width = box[2];
    area.height = box[3];
    // The range of the four numbers starts at 0, which a corner may be but a width or height may
    // not, so those two are tested here.
    if (area.width == 0 || area.height == 0) keys.fail(keys.need("box"), "the box is empty: give it a width and height");
    if (const toml::node* cursor = keys.take("cursor")) area.cursor = cursorOf(keys, *cursor);
    area.event = keyEventOf(keys, keys.need("event"));
    if (const toml::node* value = keys.take("value")) area.value = std::uint32_t(keys.integer(*value, "value", 0, kMaxU32));
    if (const toml::node* sound = keys.take("sound")) area.sound = plainText(keys, *sound, "sound");
    keys.finish({"box", "cursor", "event", "value", "sound"});
    return area;
}

// Free-standing variables: as listed, or else those the ratios read. Either
// way every ratio's two are among them.
void readFreeVariables(Keys& keys, Description& description) {
    // May hold a token more than once, when several ratios read it; the last loop sorts that out.
    std::vector<std::pair<std::uint32_t, int>> read;  // by the ratios, with their lines
    for (const Element& element : description.elements)
        for (const Reading* reading : readingsOf(element))
            if (reading->way == Reading::Way::Ratio)
                for (const std::uint32_t token : {reading->numerator, reading->denominator})
                    read.emplace_back(token, reading->line);
    // Taken even when no ratio exists, since a description may list variables that no element
    // reads.
    const toml::node* listed = keys.take("variables");
    if (listed != nullptr)
        for (const toml::node& item : keys.array(*listed, "variables", 1, 16)) {
            const std::uint32_t token = variableToken(keys, item, "variables");
            // The search runs over what has been added so far, so the error lands on the second
            // mention.
            if (std::ranges::find(description.variables, token) != description.variables.end())
                keys.fail(item, tokenName(token) + " is listed twice in 'variables'");
            description.variables.push_back(token);
        }
    // Without a list, ratios 10/20 and 10/30 give the variables 10, 20, 30, in the order first
    // read. With a list, a token missing from it is an error at the ratio's line instead of a
    // silent addition.
    for (const auto& [token, line] : read) {
        if (std::ranges::find(description.variables, token) != description.variables.end()) continue;
        if (listed != nullptr)
            description.fail(line, "the ratio reads " + tokenName(token) + ", which 'variables' does not list");
        description.variables.push_back(token);
    }
}

// The face is numbered 0x100 and the elements 0x1100, 0x1200, ... in order
// unless they say otherwise; no two pictures may share a number.
void numberBitmaps(Description& description) {
    // Numbers used so far, over the face and the elements together.
    std::set<std::uint32_t> taken;
    for (std::size_t i = 0; i < description.elements.size(); ++i) {
        Element& element = description.elements[i];
        // The number follows the element's place, not the count of those left unnumbered: if the
        // second has an id of its own, the first and third still get 0x1100 and 0x1300. The 240th
        // would get 0x10000, which the limit below refuses, so from there on an element needs its
        // own id.
        if (element.bitmapId == 0) element.bitmapId = i == 0 ? kFaceBitmap : kFirstElementBitmap + 0x100 * (i - 1);
        // An element takes one number for each picture, counted up from its own. An icon has at
        // most 64, fewer than the 0x100 between two defaults, so default ranges do not meet; a
        // given id can still run into one.
        for (std::uint32_t k = 0; k < element.pictures.size(); ++k) {
            const std::uint32_t id = element.bitmapId + k;
            // insert reports false in second when the number was there already. The limit is
            // tested first, so a number that is too large is not recorded.
            if (id > 0xffff || !taken.insert(id).second)
                description.fail(element.line, "picture number " + hex(id) + " of " + element.name +
                                                   " is taken or too large: give the element another 'id'");
        }
    }
}

// Starts after the face, which has no parent. An element's name is added after its own test, so it
// can name neither itself nor a later one, and parents cannot form a circle.
void checkParents(const Description& description) {
    std::set<std::string> before{description.elements.front().name};
    for (std::size_t i = 1; i < description.elements.size(); ++i) {
        const Element& element = description.elements[i];
        if (!before.contains(element.parent))
            description.fail(element.line, "the parent '" + printable(element.parent) +
                                               "' is not the face or an element described before " + element.name);
        before.insert(element.name);
    }
}

}  // namespace

// The form is file:line: message, as in gauge.toml:12: and the text. It uses file, so that must be
// set before anything can fail.
void Description::fail(int line, const std::string& message) const {
    throw DescriptionError(file.string() + ":" + std::to_string(line) + ": " + message);
}

// Returns a description that has passed every check here or throws; a half-read one never gets
// out. The order matters: the face before the elements, the elements before the variables, and the
// checks across elements after them all.
Description readDescription(const std::filesystem::path& file) {
    Description description;
    description.file = file;
    const std::string text = readTextFile<DescriptionError>(file, "gauge description");
    toml::table document;
    // A syntax error of the TOML parser is turned into the same kind of error, with the line where
    // it begins, so callers see one form for both.
    try {
        document = toml::parse(text, file.string());
    } catch (const toml::parse_error& error) {
        description.fail(int(error.source().begin.line), std::string(error.description()));
    }
    Keys keys(description, document, "a gauge description");

    // The name is asked for again in the check below to get its place in the text for the message.
    description.gauge = keys.text(keys.need("gauge"), "gauge");
    if (const std::string problem = commands::gaugeNameProblem(description.gauge); !problem.empty())
        keys.fail(keys.need("gauge"), problem);
    if (const toml::node* sound = keys.take("sound_library"))
        description.soundLibrary = keys.boolean(*sound, "sound_library");
    if (const toml::node* tooltip = keys.take("tooltip")) description.tooltip = plainText(keys, *tooltip, "tooltip");

    // Must come before the elements: it becomes elements.front(), their default parent.
    description.elements.push_back(readFace(description, keys.table(keys.need("face"), "face")));
    // The face already fills one place, so size() - 1 is the element's index from 0. readElement
    // has returned before push_back grows the list, so its look at the face's name is not
    // disturbed.
    if (const toml::node* elements = keys.take("element"))
        for (const toml::node& element : keys.array(*elements, "element", 0, 256))
            description.elements.push_back(
                readElement(description, keys.table(element, "element"), description.elements.size() - 1));
    // Areas have no such first entry, so size() is the index as it stands.
    if (const toml::node* areas = keys.take("area"))
        for (const toml::node& area : keys.array(*areas, "area", 0, 256))
            description.areas.push_back(readArea(description, keys.table(area, "area"), description.areas.size()));
    // Needs the readings of all the elements, and must run before finish because it still takes a
    // key, 'variables'.
    readFreeVariables(keys, description);
    keys.finish({"gauge", "sound_library", "tooltip", "variables", "face", "element", "area"});

    // These look across elements, so they wait until the list is complete.
    checkNames(description);
    checkParents(description);
    numberBitmaps(description);
    // Both take the words right after the header, and the library binding runs
    // no refresh: what the runtime offers for either pair is code of a gauge's own.
    if (!description.variables.empty() && !description.tooltip.empty())
        keys.fail(keys.need("tooltip"), "a gauge with free-standing variables (ratios) cannot have a tooltip");
    // Tested after readFreeVariables, so variables that came from ratios count as well as listed
    // ones.
    if (!description.variables.empty() && description.soundLibrary)
        keys.fail(keys.need("sound_library"),
                  "a gauge with free-standing variables (ratios) cannot bind the sound library: the runtime does "
                  "both only for a gauge with code of its own");
    return description;
}

}  // namespace host::describe
