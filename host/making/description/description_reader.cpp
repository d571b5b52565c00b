// The description's text: the gauge and its parts, each key checked where it
// is read and every error at its line; then what the parts say together.
#include <algorithm>
#include <set>

#include "host/making/description/description.h"
#include "host/making/description/names.h"
#include "host/making/description/part_readers.h"
#include "host/making/description/readings.h"
#include "host/making/gauge_name.h"
#include "host/panel/catalogue.h"
#include "host/panel/text_file.h"
#include "host/reader/text.h"

namespace host::making {
namespace {

constexpr std::uint32_t kFaceBitmap = 0x100;           // where the shipped gauges number their face
constexpr std::uint32_t kFirstElementBitmap = 0x1100;  // and their elements, a hundred apart

// Free-standing variables: as listed, or else those the ratios read. Either
// way every ratio's two are among them.
void readFreeVariables(Keys& keys, Description& description) {
    std::vector<std::pair<std::uint32_t, int>> read;  // by the ratios, with their lines
    for (const Element& element : description.elements)
        for (const Reading* reading : readingsOf(element))
            if (reading->way == Reading::Way::Ratio)
                for (const std::uint32_t token : {reading->numerator, reading->denominator})
                    read.emplace_back(token, reading->line);
    const toml::node* listed = keys.take("variables");
    if (listed != nullptr)
        for (const toml::node& item : keys.array(*listed, "variables", 1, 16)) {
            const std::uint32_t token = variableToken(keys, item, "variables");
            if (std::ranges::find(description.variables, token) != description.variables.end())
                keys.fail(item, tokenName(token) + " is listed twice in 'variables'");
            description.variables.push_back(token);
        }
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
    std::set<std::uint32_t> taken;
    for (std::size_t i = 0; i < description.elements.size(); ++i) {
        Element& element = description.elements[i];
        if (element.bitmapId == 0) element.bitmapId = i == 0 ? kFaceBitmap : kFirstElementBitmap + 0x100 * (i - 1);
        for (std::uint32_t k = 0; k < element.pictures.size(); ++k) {
            const std::uint32_t id = element.bitmapId + k;
            if (id > 0xffff || !taken.insert(id).second)
                description.fail(element.line, "picture number " + hex(id) + " of " + element.name +
                                                   " is taken or too large: give the element another 'id'");
        }
    }
}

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

void Description::fail(int line, const std::string& message) const {
    throw DescriptionError(file.string(), line, message);
}

Description readDescription(const std::filesystem::path& file) {
    Description description;
    description.file = file;
    const std::string text = readTextFile<DescriptionError>(file, "gauge description");
    toml::table document;
    try {
        document = toml::parse(text, file.string());
    } catch (const toml::parse_error& error) {
        description.fail(int(error.source().begin.line), std::string(error.description()));
    }
    Keys keys(description, document, "a gauge description");

    description.gauge = keys.text(keys.need("gauge"), "gauge");
    if (const std::string problem = gaugeNameProblem(description.gauge); !problem.empty())
        keys.fail(keys.need("gauge"), problem);
    if (const toml::node* sound = keys.take("sound_library"))
        description.soundLibrary = keys.boolean(*sound, "sound_library");
    if (const toml::node* tooltip = keys.take("tooltip")) description.tooltip = keys.plainText(*tooltip, "tooltip");

    description.elements.push_back(readFace(description, keys.table(keys.need("face"), "face")));
    if (const toml::node* elements = keys.take("element"))
        for (const toml::node& element : keys.array(*elements, "element", 0, 256))
            description.elements.push_back(
                readElement(description, keys.table(element, "element"), description.elements.size() - 1));
    if (const toml::node* areas = keys.take("area"))
        for (const toml::node& area : keys.array(*areas, "area", 0, 256))
            description.areas.push_back(readArea(description, keys.table(area, "area"), description.areas.size()));
    readFreeVariables(keys, description);
    keys.finish({"gauge", "sound_library", "tooltip", "variables", "face", "element", "area"});

    checkNames(description);
    checkParents(description);
    numberBitmaps(description);
    // Both take the words right after the header, and the library binding runs
    // no refresh: what the runtime offers for either pair is code of a gauge's own.
    if (!description.variables.empty() && !description.tooltip.empty())
        keys.fail(keys.need("tooltip"), "a gauge with free-standing variables (ratios) cannot have a tooltip");
    if (!description.variables.empty() && description.soundLibrary)
        keys.fail(keys.need("sound_library"),
                  "a gauge with free-standing variables (ratios) cannot bind the sound library: the runtime does "
                  "both only for a gauge with code of its own");
    return description;
}

}  // namespace host::making
