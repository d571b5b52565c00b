// A description's click areas: box, cursor, key event, value and sound.
#include "host/making/description/part_readers.h"
#include "host/panel/catalogue.h"
#include "host/reader/mouse_names.h"
#include "host/reader/near_names.h"
#include "host/reader/text.h"

namespace host::making {
namespace {

// A number is taken as it is from -1 up, while a name has to match one of those for -1 to 255
// exactly.
std::int32_t cursorOf(const Keys& keys, const toml::node& node) {
    if (node.is_integer()) return std::int32_t(keys.integer(node, "cursor", -1, 0x7fffffff));
    const std::string name = keys.text(node, "cursor");
    std::vector<std::string> names;
    for (std::int32_t cursor = -1; cursor < 256; ++cursor) {
        if (cursorName(cursor) == name) return cursor;
        // A name with a space in it is still accepted above, but is not offered as a suggestion.
        if (cursorName(cursor).find(' ') == std::string::npos) names.push_back(cursorName(cursor));
    }
    keys.fail(node, "'" + printable(name) + "' is not a cursor: a number or one of increment, decrement, switch" +
                        didYouMean(name, names));
}

std::uint32_t keyEventOf(const Keys& keys, const toml::node& node) {
    if (node.is_integer()) return std::uint32_t(keys.integer(node, "event", 1, kMaxU32));
    const std::string name = keys.text(node, "event");
    // A name must be in the catalogue. A number is checked for its range alone, which lets an
    // author send an event the catalogue lacks.
    if (const KeyEvent* event = findKeyEvent(name)) return event->id;
    std::vector<std::string> names;
    for (const KeyEvent& event : keyEvents()) names.emplace_back(event.name);
    keys.fail(node, "no key event is called '" + printable(name) + "'" + didYouMean(name, names) +
                        "; give one the workbench does not know by its number");
}

}  // namespace

Area readArea(Description& description, const toml::table& table, std::size_t index) {
    Keys keys(description, table, "area " + std::to_string(index + 1));
    Area area;
    area.line = keys.line();
    // No coordinate can be negative here. Whether the box lies on the face is left to checkPlaces,
    // since the face's size comes from its picture.
    const std::vector<std::int32_t> box = keys.integers(keys.need("box"), "box", 4, 0, kMaxSide);
    area.x = box[0];
    area.y = box[1];
    area.width = box[2];
    area.height = box[3];
    area.boxLine = lineOf(keys.need("box"));
    // The shared lower limit of 0 is right for x and y but lets an empty side through, so the
    // sides are tested again. checkPlaces relies on this when it takes 1 from each.
    if (area.width == 0 || area.height == 0)
        keys.fail(keys.need("box"), "the box is empty: give it a width and height");
    // Without the key, the default cursor of Area, 5, stays.
    if (const toml::node* cursor = keys.take("cursor")) area.cursor = cursorOf(keys, *cursor);
    area.event = keyEventOf(keys, keys.need("event"));
    if (const toml::node* value = keys.take("value"))
        area.value = std::uint32_t(keys.integer(*value, "value", 0, kMaxU32));
    if (const toml::node* sound = keys.take("sound")) area.sound = keys.plainText(*sound, "sound");
    keys.finish({"box", "cursor", "event", "value", "sound"});
    return area;
}

}  // namespace host::making
