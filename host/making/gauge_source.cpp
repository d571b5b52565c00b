/*
 * Turns a description into the C++ source text of its plug-in and names the libraries to link it
 * with. gaugeSource() makes a SourceWriter, whose constructor gathers the distinct sound files;
 * write() then joins the pieces in the order the generated code needs them: declarations,
 * callbacks, tables, element records, mouse rectangles, module. The pieces meet only through names
 * and positions, so a callback, table or sound must be named by the same helper where it is
 * defined and where it is used, and an index into gauge.extra follows the order of the
 * description's variables.
 */
#include "host/making/gauge_source.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/making/description/names.h"
#include "host/making/description/number_text.h"
#include "host/making/description/readings.h"
#include "host/making/gauge_name.h"
#include "host/making/generated_text.h"
#include "host/panel/catalogue.h"

namespace host::making {
namespace {

constexpr std::size_t kWidth = 116;  // the generated lines stay within the project's 120 columns

using Way = Reading::Way;

// The words the generated source uses for a kind of element: its record type and the enumerator in
// its header.
struct ElementType {
    const char* record;
    const char* kind;
};

ElementType typeOf(ElementKind kind) {
    switch (kind) {
        case ElementKind::Icon: return {"IconElement", "kIcon"};
        case ElementKind::Needle: return {"NeedleElement", "kNeedle"};
        case ElementKind::Strip: return {"MovingImageElement", "kMovingImage"};
        case ElementKind::Static: break;
    }
    return {"StaticImageElement", "kStaticImage"};
}

std::string hexNumber(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// A double as a C++ literal: 500.0, not the integer 500.
std::string literal(double value) {
    // Without the point the linear callback could divide integers: (10 - 0) / (100 - 0) is 0,
    // where (10.0 - 0.0) / (100.0 - 0.0) is 0.1. A text that already has a point or an exponent is
    // a double as it stands.
    std::string text = shortNumber(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// `items` after `head`, comma-separated, wrapped under the first item.
std::string wrapped(const std::string& head, const std::vector<std::string>& items, const std::string& tail) {
    // The column after the head's last newline: "\nab{" is 4 long with its newline at 0, which
    // gives 3 spaces. With no newline, npos wraps round in the unsigned sum and the indent is the
    // whole head's length.
    const std::string indent(head.size() - head.rfind('\n') - 1, ' ');
    std::string out = head, line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The tail joins the last item before the width is measured, so it cannot push a line over
        // the limit by itself. With no items it would not be written at all; callers pass at least
        // one.
        const std::string item = items[i] + (i + 1 < items.size() ? "," : tail);
        // Lines break only between items. The first item stays beside the head, and an item wider
        // than the limit stands whole on its own line.
        if (!line.empty() && indent.size() + line.size() + 1 + item.size() > kWidth) {
            out += line + "\n" + indent;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    return out + line;
}

// What the callbacks read an element's variable through: the element itself.
std::string variableOf(const Element& element, std::string_view axis) {
    if (axis == "X") return element.name + ".xVar.value";
    if (axis == "Y") return element.name + ".yVar.value";
    return element.name + ".variable.value";
}

// Writes one description's source. It keeps a reference to the description, which must outlive it,
// and its methods return text without changing any state, so only write() fixes the order of the
// pieces.
class SourceWriter {
public:
    explicit SourceWriter(const Description& description) : d_(description) {
        // Each sound file is kept once, in the order the areas first name it. Areas that share a
        // sound therefore share one constant, and the position here gives that constant its
        // number.
        for (const Area& area : d_.areas)
            if (!area.sound.empty() && std::ranges::find(sounds_, area.sound) == sounds_.end())
                sounds_.push_back(area.sound);
    }

    std::string write() {
        std::string out = "// " + d_.gauge + ": a plug-in made by panelhost build from " + describedIn(d_) +
                          ".\n// Change the description and build again rather than " +
                          "this file.\n#include <cstdint>\n#include <iterator>\n\n#include " +
                          "\"instruments/runtime/gauge_callbacks.h\"\n";
        if (!sounds_.empty())
            out += "\nextern \"C\" __declspec(dllimport) int GAUGE_CALL PlaySoundA(const char* sound, void* module, "
                   "unsigned flags);\n";
        // Callbacks read the gauge and the elements, while the records point back at the
        // callbacks. Declaring the gauge and the elements first breaks that circle.
        out += "\nnamespace {\n\nextern " + moduleType() + " gauge;\n";
        for (const Element& element : d_.elements)
            out += "extern " + std::string(typeOf(element.kind).record) + " " + element.name + ";\n";
        for (const Element& element : d_.elements) out += valueCallbacks(element);
        out += handlers();
        // Tables come before the records that name them, and the mouse rectangles before the
        // module that points at them. Moving a piece up would make the generated source use a name
        // not yet declared.
        for (const Element& element : d_.elements) out += tables(element);
        for (const Element& element : d_.elements) out += record(element);
        out += mouseRects() + module() +
               "\n}  // namespace\n\nextern \"C\" {\nconstinit Linkage linkage = linkageOf(gauge.header);\n}\n";
        return out;
    }

private:
    // Variables win over a tooltip: with both, extra is the array of variables, and the tooltip's
    // rectangle is given that same member. The extern declaration and the definition both take
    // their type from here, so they cannot differ.
    std::string moduleType() const {
        if (!d_.variables.empty()) return "GaugeModule<ModuleVar[" + std::to_string(d_.variables.size()) + "]>";
        if (!d_.tooltip.empty()) return "GaugeModule<TooltipBlock>";
        return "GaugeModule<>";
    }

    // The variable's index in gauge.extra, which holds because module() writes the variables in
    // this same order. A token that is not in the list gives the list's size, one past the last
    // entry, so both tokens of a ratio must be listed.
    std::size_t freeVariable(std::uint32_t token) const {
        return std::size_t(std::ranges::find(d_.variables, token) - d_.variables.begin());
    }

    // The callback an element or axis names: the runtime's for a variable as it
    // is (which reads +0x48, an axis's x), else the element's own.
    std::string callbackName(const Element& element, const Reading& reading, std::string_view axis) const {
        if (reading.way == Way::AsItIs && axis != "Y") return "BoundValueCallback";
        return valueName(element, axis);
    }

    // A static element has no reading and gets no callback; a strip gets up to one for each axis
    // it has.
    std::string valueCallbacks(const Element& element) const {
        std::string out;
        if (element.kind == ElementKind::Strip) {
            if (element.xAxis) out += valueCallback(element, element.xAxis->reading, "X");
            if (element.yAxis) out += valueCallback(element, element.yAxis->reading, "Y");
        } else if (element.kind != ElementKind::Static) {
            out += valueCallback(element, element.reading, "");
        }
        return out;
    }

    std::string valueCallback(const Element& element, const Reading& r, std::string_view axis) const {
        // Asking callbackName() keeps this in step with the records: a function is written just
        // where a record will name it. As a result, only a Y axis reaches the AsItIs case below.
        if (callbackName(element, r, axis) == "BoundValueCallback") return {};
        const std::string head = "\ndouble GAUGE_CALL " + valueName(element, axis) + "(ElementHeader*) {\n";
        const std::string value = variableOf(element, axis);
        switch (r.way) {
            case Way::AsItIs:
                return "\n// The y variable as it is: the runtime's callback reads an element's first." + head +
                       "    return " + value + ";\n}\n";
            // With 0 to 100 shown as 10 to 60, a value of 50 gives 10 + (50 - 0) * ((60 - 10) /
            // (100 - 0)) = 35. The callback does not clamp, so 120 gives 70, and the two input
            // ends must differ.
            case Way::Linear:
                return "\n// " + shortNumber(r.fromLow) + " shows as " + shortNumber(r.toLow) + ", " +
                       shortNumber(r.fromHigh) + " as " + shortNumber(r.toHigh) + ", on a straight line." + head +
                       "    return " + literal(r.toLow) + " + (" + value + " - " + literal(r.fromLow) + ") * ((" +
                       literal(r.toHigh) + " - " + literal(r.toLow) + ") / (" + literal(r.fromHigh) + " - " +
                       literal(r.fromLow) + "));\n}\n";
            case Way::Steps: {
                std::string out = "\n// Each frame from its value up; below the first, the first." + head +
                                  "    const double value = " + value + ";\n";
                // Tests run from the last step down to the second, and the first step is the
                // fallback. With steps 0, 10 and 20 for frames 0, 1 and 2, a value of 15 fails the
                // test for 20, passes the one for 10 and shows frame 1; -5 shows frame 0. This
                // needs at least one step, in rising order.
                for (std::size_t i = r.steps.size(); i-- > 1;)
                    out += "    if (value >= " + literal(r.steps[i].first) + ") return " +
                           std::to_string(r.steps[i].second) + ";\n";
                return out + "    return " + std::to_string(r.steps.front().second) + ";\n}\n";
            }
            case Way::Ratio:
                return "\n// " + commentText(tokenName(r.numerator) + " / " + tokenName(r.denominator)) + head +
                       "    const double denominator = gauge.extra[" + std::to_string(freeVariable(r.denominator)) +
                       "].value;\n    // Before the first refresh, or with a zero denominator, rest on 0 rather than "
                       "divide by zero.\n    if (denominator == 0) return 0.0;\n    return gauge.extra[" +
                       std::to_string(freeVariable(r.numerator)) + "].value / denominator;\n}\n";
        }
        return {};
    }

    std::string handlers() const {
        std::string out;
        // Each handler template is written only when some area uses it. The event and the value
        // are template arguments because the handler's own parameters do not carry them, so each
        // pair gets a function of its own.
        const bool plain = std::ranges::any_of(d_.areas, [](const Area& a) { return a.sound.empty(); });
        if (plain)
            out += "\n// A click sends its area's key event with its value.\ntemplate <std::uint32_t keyEvent, "
                   "std::uint32_t value>\nstd::int32_t GAUGE_CALL sendKeyEvent(MouseRect*, std::uint32_t) {\n"
                   "    services()->sendKeyEvent(keyEvent, value);\n    return 0;\n}\n";
        if (sounds_.empty()) return out;
        out += "\n";
        // Named arrays rather than literals in the handler's arguments, because C++ does not take
        // a string literal as a template argument.
        for (std::size_t i = 0; i < sounds_.size(); ++i)
            out += "constexpr char " + soundName(i) + "[] = " + cppString(sounds_[i]) + ";\n";
        return out + "\n// A click sends its area's key event with its value, then plays its sound file, returning at\n"
                     "// once (SND_FILENAME | SND_ASYNC); a sound that cannot play leaves the key event sent.\n"
                     "template <std::uint32_t keyEvent, "
                     "std::uint32_t value, const char* sound>\nstd::int32_t GAUGE_CALL sendKeyEventAndPlay("
                     "MouseRect*, std::uint32_t) {\n    services()->sendKeyEvent(keyEvent, value);\n    "
                     "PlaySoundA(sound, nullptr, 0x20001);\n    return 0;\n}\n";
    }

    static std::string soundName(std::size_t i) { return "soundFile" + std::to_string(i + 1); }

    // A needle's scale and an element's failure list.
    std::string tables(const Element& element) const {
        std::string out;
        if (element.kind == ElementKind::Needle) {
            out += "\nconstinit NonlinearityPoint " + scaleName(d_, element) + "[] = {\n";
            for (const ScalePoint& p : element.scale)
                out += "    {.px = " + std::to_string(p.px) + ", .py = " + std::to_string(p.py) +
                       ", .value = " + literal(p.value) + "},\n";
            out += "};\n";
        }
        if (!element.failures.empty()) {
            std::vector<std::string> records;
            for (const Failure& f : element.failures)
                records.push_back("{.failureKey = " + std::to_string(f.key) + ", .failureAction = " +
                                  std::to_string(f.action) + "}");
            // An empty record closes the list. Elements without failures get no table here;
            // header() gives them noFailures instead.
            records.emplace_back("{}");
            out += wrapped("\nconstinit FailureRecord " + failuresName(element) + "[] = {", records, "};") + "\n";
        }
        return out;
    }

    // C++ wants designated initialisers in the order the members are declared, so the order of
    // these pushes is part of the output's correctness: a new field has to go in at its member's
    // place.
    std::string header(const Element& element) const {
        std::vector<std::string> fields{".kind = " + std::string(typeOf(element.kind).kind),
                                        ".bitmapId = " + hexNumber(element.bitmapId)};
        // The position is left to its default only when both coordinates are zero; at 0, 12 both
        // are written.
        if (element.x != 0 || element.y != 0) {
            fields.push_back(".posX = " + std::to_string(element.x));
            fields.push_back(".posY = " + std::to_string(element.y));
        }
        if (element.kind == ElementKind::Needle) {
            fields.push_back(".pivotX = " + std::to_string(element.pivotX));
            fields.push_back(".pivotY = " + std::to_string(element.pivotY));
        }
        fields.emplace_back(".gauge = &gauge.header");
        std::vector<std::string> children;
        // The first element is the root, the one module() hands to rootSlot, so it is not listed
        // as a child whatever its parent says. Children keep the description's order.
        for (const Element& child : d_.elements)
            if (child.parent == element.name && &child != &d_.elements.front()) children.push_back(child.name);
        if (!children.empty()) {
            std::string list;
            for (const std::string& child : children) list += (list.empty() ? "" : ", ") + child;
            fields.push_back(".children = childList<" + list + ">");
        }
        fields.push_back(".failures = " +
                         (element.failures.empty() ? "noFailures<" + element.name + ">" : failuresName(element)));
        fields.push_back(".imageFlags = " + hexNumber(element.imageFlags));
        return wrapped("    .header = {", fields, "}");
    }

    // Starts with the comma that ends the field before it. A ratio has no variable of its own in
    // the element, since its callback reads two entries of gauge.extra, so the field is left out.
    std::string variableField(const std::string& field, const Reading& reading) const {
        if (reading.way == Way::Ratio) return {};
        return ",\n    ." + field + " = {.token = " + std::to_string(reading.token) + "}";
    }

    // The header comes first, then the fields of the element's kind. Each of those pieces brings
    // its own leading comma, so a static element, which adds none, still closes properly.
    std::string record(const Element& element) const {
        std::string out = "\n// " + element.name + ", line " + std::to_string(element.line) + " of " +
                          describedIn(d_) + "\nconstinit " + typeOf(element.kind).record + " " +
                          element.name + "{\n" + header(element);
        switch (element.kind) {
            case ElementKind::Static: break;
            case ElementKind::Icon:
                out += variableField("variable", element.reading) + ",\n    .iconMode = 3,\n    .frameCount = " +
                       std::to_string(element.pictures.size()) + ",\n    .updateCallback = " +
                       callbackName(element, element.reading, "");
                break;
            case ElementKind::Needle: {
                const std::string scale = scaleName(d_, element);
                // The count is left to std::size in the generated code, so it follows the table
                // that tables() wrote.
                out += variableField("variable", element.reading) + ",\n    .scale = " + scale +
                       ",\n    .scaleCount = std::size(" + scale + "),\n    .updateCallback = " +
                       callbackName(element, element.reading, "");
                break;
            }
            case ElementKind::Strip: out += axisFields(element); break;
        }
        return out + "};\n";
    }

    std::string axisFields(const Element& element) const {
        // The callbacks are collected apart and added after both axes, which gives xVar, xMin,
        // xMax, yVar, yMin, yMax, xCallback, yCallback. Writing each axis in one go would put
        // xCallback ahead of yVar and break the order of the initialisers.
        std::string out, callbacks;
        for (const auto& [axis, name] : {std::pair{&element.xAxis, "x"}, std::pair{&element.yAxis, "y"}}) {
            if (!*axis) continue;
            const std::string n = name;
            out += variableField(n + "Var", (*axis)->reading) + ",\n    ." + n + "Min = " + literal((*axis)->low) +
                   ",\n    ." + n + "Max = " + literal((*axis)->high);
            callbacks += ",\n    ." + n + "Callback = " +
                         callbackName(element, (*axis)->reading, n == "x" ? "X" : "Y");
        }
        return out + callbacks;
    }

    // The handler as a template instance: event 7 with value 1 gives sendKeyEvent<7, 1>, and with
    // the first sound file sendKeyEventAndPlay<7, 1, soundFile1>.
    std::string handlerOf(const Area& area) const {
        const std::string events = std::to_string(area.event) + ", " + std::to_string(area.value);
        if (area.sound.empty()) return "sendKeyEvent<" + events + ">";
        // Always found, as the constructor put every area's non-empty sound in the list.
        const auto sound = std::size_t(std::ranges::find(sounds_, area.sound) - sounds_.begin());
        return "sendKeyEventAndPlay<" + events + ", " + soundName(sound) + ">";
    }

    // The table is written even without areas, because the module's header always points at it.
    // Areas and the tooltip lie between the parent's entry and its end mark, and the list has an
    // end mark of its own.
    std::string mouseRects() const {
        std::string out = "\nconstinit MouseRect mouseRects[] = {\n    parentRect(),\n";
        if (!d_.tooltip.empty()) out += "    tooltipRect(" + cppString(d_.tooltip) + ", gauge.extra),\n";
        for (const Area& area : d_.areas)
            out += "    childRect(" + std::to_string(area.x) + ", " + std::to_string(area.y) + ", " +
                   std::to_string(area.width) + ", " + std::to_string(area.height) + ", " +
                   std::to_string(area.cursor) + ", " + handlerOf(area) +
                   "),  // " + commentText(keyEventName(area.event)) + "\n";
        return out + "    endOfParent(),\n    endOfList(),\n};\n";
    }

    std::string module() const {
        // The order of the tests matters: a sound library takes its callback even when there are
        // variables, and first draw is left for a gauge with neither.
        const char* callback = d_.soundLibrary            ? "SoundBindingCallback<gauge>"
                               : !d_.variables.empty() ? "RefreshCallback<gauge>"
                                                       : "FirstDrawCallback<gauge>";
        const std::string head = "\nconstinit " + moduleType() + " gauge{";
        std::string out = wrapped(head + ".header = {", {".name = " + cppString(d_.gauge),
                                                          ".rootSlot = &rootSlot<" + d_.elements.front().name + ">",
                                                          ".mouseRects = mouseRects", ".gaugeCallback = " +
                                                          std::string(callback)}, "}");
        if (!d_.variables.empty()) {
            std::vector<std::string> variables;
            for (const std::uint32_t token : d_.variables)
                variables.push_back("{.token = " + std::to_string(token) + "}");
            // The head begins with a newline that takes up no column, hence the 1 taken off:
            // .extra then lines up under .header.
            out += wrapped(",\n" + std::string(head.size() - 1, ' ') + ".extra = {", variables, "}");
        }
        return out + "};\n";
    }

    const Description& d_;
    std::vector<std::string> sounds_;
};

}  // namespace

std::string describedIn(const Description& description) {
    const std::filesystem::path name = description.file.filename();
    // A name that passes holds only letters, digits, underscores and the extension, so write() and
    // record() can put it in a line comment unescaped. oil_temp.toml is given as it is; "oil
    // temp.toml" and oil_temp.TOML become "its description".
    if (name.extension() == ".toml" && gaugeNameProblem(name.stem().string()).empty()) return name.string();
    return "its description";
}

std::string gaugeSource(const Description& description) { return SourceWriter(description).write(); }

std::vector<std::string> gaugeLibraries(const Description& description) {
    std::vector<std::string> libraries;
    // This assigns the whole list, so it has to come before winmm is appended. A description with
    // neither kind of sound gives an empty list.
    if (description.soundLibrary) libraries = {"gauge_runtime", "kernel32"};
    if (std::ranges::any_of(description.areas, [](const Area& area) { return !area.sound.empty(); }))
        libraries.emplace_back("winmm");
    return libraries;
}

}  // namespace host::making
