/*
 * Turns a loaded gauge into ordered JSON: its records, imports, exports, bitmaps and the variables
 * it uses. Describer walks the records from the linkage, header and root element, following
 * pointers through the gauge's checked() and listing nonzero bytes that no field names.
 * describeGauge takes that description first, because discoverVariables then starts and ticks the
 * gauge and so runs its code. The mouse list of a version-610 gauge is read last, since it is
 * known only after that start. Malformed records end the description with a LoadError.
 */
#include "host/runner/describe.h"

#include "host/reader/text.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace host {
namespace {

using json = nlohmann::ordered_json;
using std::uint32_t;

// The offsets of the bytes a record does not name and that are not zero: host
// words must be 0 in the file.
template <typename T>
json nonzeroHostWords(T copy, void (*clearNamed)(T&)) {
    // `copy` was taken by value, so zeroing its named fields leaves the gauge's record alone.
    // Whatever is still nonzero belongs to no named field: a stray byte at offset 28 is listed as
    // "+0x1c". A field added to a record must also be cleared by that record's callback, or its
    // value is reported here.
    clearNamed(copy);
    json offsets = json::array();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (bytes[i] != 0) offsets.push_back(signedHex(static_cast<std::int64_t>(i)));
    return offsets;
}

// The key appears only when there is something to report, so a record without it had zeros in its
// host words.
void addHostWordCheck(json& out, json offsets) {
    if (!offsets.empty()) out["nonzeroHostWords"] = std::move(offsets);
}

// Describes the records of one gauge, which it holds by reference and which must outlive it. The
// failure lists found on the way are gathered in members, so one Describer serves one walk of the
// element tree.
class Describer {
public:
    explicit Describer(const LoadedGauge& gauge) : gauge_(gauge) {}

    json records() {
        json out;
        out["file"] = gauge_.image().path().filename().string();
        out["linkage"] = linkage();
        out["importTable"] = importTable();
        out["header"] = header();
        // The element walk must come before the next line: it is what fills failureLists_.
        out["elements"] = element(gauge_.root());
        out["failureLists"] = failureLists_;
        out["mouseRects"] = mouseRects();
        return out;
    }

private:
    // Names a pointer by its distance from the header, so the text doesn't depend on where the
    // module was loaded. The pointer is not followed. Widening to 64 bits before subtracting keeps
    // the sign: with the header at 0x10002000, 0x100020c8 gives "header+0xc8" and 0x10001ff0 gives
    // "header-0x10".
    std::string pointerName(const void* pointer) const {
        if (pointer == nullptr) return "null";
        if (pointer == gauge_.header()) return "header";
        return "header" + signedHex(std::int64_t{address(pointer)} - address(gauge_.header()));
    }

    json linkage() const {
        const Linkage& l = gauge_.linkage();
        json out{{"id", l.id},
                 {"moduleInit", l.moduleInit != nullptr},
                 {"moduleDeinit", l.moduleDeinit != nullptr},
                 {"version", hex(l.version)},
                 {"gaugeHeaders", json::array({pointerName(l.gaugeHeaders[0]), pointerName(l.gaugeHeaders[1])})}};
        // The record type is spelled out because a lambda turns into the function pointer
        // parameter only once T is known; it can't be deduced from the lambda.
        addHostWordCheck(out, nonzeroHostWords<Linkage>(l, [](Linkage& c) {
            c.id = 0;
            c.moduleInit = c.moduleDeinit = nullptr;
            c.version = 0;
            c.gaugeHeaders[0] = c.gaugeHeaders[1] = nullptr;
        }));
        return out;
    }

    json importTable() const {
        const ImportTable& t = gauge_.importTable();
        return {{"tableId", t.tableId}, {"services", "host"}, {"endId", t.endId}, {"endPointer", address(t.endPointer)}};
    }

    // Lists the names of the routines that are set, in the order of the table below; a null slot
    // is left out.
    static json routines(const GaugeRoutines& r) {
        json set = json::array();
        const std::pair<const char*, bool> slots[] = {
            {"query", r.queryRoutine != nullptr},       {"install", r.installRoutine != nullptr},
            {"initialize", r.initializeRoutine != nullptr}, {"update", r.updateRoutine != nullptr},
            {"generate", r.generateRoutine != nullptr}, {"draw", r.drawRoutine != nullptr},
            {"kill", r.killRoutine != nullptr}};
        for (const auto& [name, present] : slots)
            if (present) set.push_back(name);
        return set;
    }

    // The two header versions are different records, so each is read through its own accessor and
    // cleared by its own callback. The version-610 branch reports no gauge callback or first-draw
    // flag.
    json header() const {
        if (gauge_.headerVersion() == kHeaderVersion610) {
            const GaugeHeader610& h = gauge_.header610();
            json out{{"version", h.version},
                     {"name", name(h.name)},
                     {"routines", routines(h.routines)},
                     {"nominalSize", h.nominalSize}};
            addHostWordCheck(out, nonzeroHostWords<GaugeHeader610>(h, [](GaugeHeader610& c) {
                c.version = c.nominalSize = 0;
                c.name = nullptr;
                c.rootSlot = nullptr;
                c.routines = {};
            }));
            return out;
        }
        // firstDrawFlag is the 32-bit word directly behind the header record, hence `&h + 1`. It
        // lies outside GaugeHeader, so the host word check below doesn't cover it.
        const GaugeHeader& h = gauge_.header800();
        json out{{"version", h.version},
                 {"name", name(h.name)},
                 {"routines", routines(h.routines)},
                 {"nominalSize", h.nominalSize},
                 {"gaugeCallback", h.gaugeCallback != nullptr},
                 {"firstDrawFlag", *reinterpret_cast<const uint32_t*>(&h + 1)}};
        addHostWordCheck(out, nonzeroHostWords<GaugeHeader>(h, [](GaugeHeader& c) {
            c.version = c.nominalSize = 0;
            c.name = nullptr;
            c.rootSlot = nullptr;
            c.routines = {};
            c.mouseRects = nullptr;
            c.gaugeCallback = nullptr;
        }));
        return out;
    }

    // Copies NUL-terminated text, checking each address before reading it; tooltip texts come
    // through here too. The length is tested before each append, so 257 characters still pass and
    // a 258th throws.
    std::string name(const char* text) const {
        std::string out;
        for (const char* c = text;; ++c) {
            if (gauge_.checked<const char>(c, "gauge name") == '\0') return out;
            if (out.size() > 256) throw LoadError("gauge name without end");
            out += *c;
        }
    }

    // Returns the list's index in failureLists_, or -1 for a null pointer. Elements that share a
    // list share its index: if the first list met gets 0 and the next 1, a later element pointing
    // at the first gets 0 again, and the list is described once.
    int failureList(FailureRecord* list) {
        if (list == nullptr) return -1;
        if (auto known = failureIndex_.find(list); known != failureIndex_.end()) return known->second;
        json records = json::array();
        for (FailureRecord* r = list;; ++r) {
            const FailureRecord& record = gauge_.checked(r, "failure record");
            json out{{"failureKey", record.failureKey}, {"failureAction", record.failureAction}};
            addHostWordCheck(out, nonzeroHostWords<FailureRecord>(record, [](FailureRecord& c) {
                c.failureKey = c.failureAction = 0;
            }));
            records.push_back(std::move(out));
            // A key of 0 ends the list, and that closing record is itself part of the output. The
            // end is tested before the size, so 65 records pass if the last one is the end.
            if (record.failureKey == 0) break;
            if (records.size() > 64) throw LoadError("failure list without end");
        }
        const int index = static_cast<int>(failureLists_.size());
        failureLists_.push_back(std::move(records));
        failureIndex_[list] = index;
        return index;
    }

    // Zeroes the fields that every element record begins with. The callbacks for all element kinds
    // use it, so a field added to ElementHeader has to be cleared here once for them all.
    static void clearHeader(ElementHeader& h) {
        h.kind = h.bitmapId = h.imageFlags = 0;
        h.posX = h.posY = h.pivotX = h.pivotY = 0;
        h.gauge = nullptr;
        h.children = nullptr;
        h.failures = nullptr;
    }
    // Only the token is a named field; the rest of a ModuleVar stays in the copy and is checked as
    // host words.
    static void clearVariable(ModuleVar& v) { v.token = 0; }

    static json variable(const ModuleVar& v) { return {{"token", v.token}}; }

    json scale(const NeedleElement& needle) const {
        json points = json::array();
        // At most 64 points are followed, however large the count. The caller reports scaleCount
        // unchanged, so a count of 100 gives 64 points beside "scaleCount": 100.
        for (uint32_t i = 0; i < std::min<uint32_t>(needle.scaleCount, 64); ++i) {
            const NonlinearityPoint& p = gauge_.checked(needle.scale + i, "scale point");
            json point{{"px", p.px}, {"py", p.py}, {"value", p.value}};
            addHostWordCheck(point, nonzeroHostWords<NonlinearityPoint>(p, [](NonlinearityPoint& c) {
                c.px = c.py = 0;
                c.value = 0;
            }));
            points.push_back(std::move(point));
        }
        return points;
    }

    // Describes an element and, by recursion, everything below it. An element's own failure list
    // is looked up before its children are visited, so list indexes follow the order of first use
    // from the root down.
    json element(ElementHeader* e) {
        const bool v800 = gauge_.headerVersion() == kHeaderVersion800;
        // Only the common header is checked at first, because its kind decides which larger record
        // the pointer leads to. Each case below checks the address again as that full record.
        const ElementHeader& h = gauge_.checked(e, "element");
        static const std::map<uint32_t, const char*> kinds = {
            {kStaticImage, "static"}, {kNeedle, "needle"}, {kIcon, "icon"}, {kMovingImage, "moving"}};
        auto kind = kinds.find(h.kind);
        // Unknown kinds stop here, which is why the switch below needs no default.
        if (kind == kinds.end()) throw LoadError("element of unknown kind " + std::to_string(h.kind));
        if (!v800 && h.kind == kNeedle) throw LoadError("needle element in a version-610 gauge");
        json out{{"kind", kind->second},
                 {"bitmapId", h.bitmapId},
                 {"pos", {h.posX, h.posY}},
                 {"pivot", {h.pivotX, h.pivotY}},
                 {"gauge", pointerName(h.gauge)},
                 {"failures", failureList(h.failures)},
                 {"imageFlags", hex(h.imageFlags)}};
        switch (h.kind) {
            // A static image reports no fields beyond the header, so only its host words are left
            // to check, with the record size of its version.
            case kStaticImage:
                if (v800)
                    addHostWordCheck(out, nonzeroHostWords<StaticImageElement>(
                                              gauge_.checked<StaticImageElement>(e, "static image"),
                                              [](StaticImageElement& c) { clearHeader(c.header); }));
                else
                    addHostWordCheck(out, nonzeroHostWords<StaticImageElement610>(
                                              gauge_.checked<StaticImageElement610>(e, "static image"),
                                              [](StaticImageElement610& c) { clearHeader(c.header); }));
                break;
            case kIcon:
                if (v800)
                    icon(out, gauge_.checked<IconElement>(e, "icon"));
                else
                    icon(out, gauge_.checked<IconElement610>(e, "icon"));
                break;
            // Needles have one layout only; the version-610 case has already been refused above.
            case kNeedle: {
                auto& needle = gauge_.checked<NeedleElement>(e, "needle");
                out["variable"] = variable(needle.variable);
                out["scale"] = scale(needle);
                out["scaleCount"] = needle.scaleCount;
                out["updateCallback"] = needle.updateCallback != nullptr;
                addHostWordCheck(out, nonzeroHostWords<NeedleElement>(needle, [](NeedleElement& c) {
                    clearHeader(c.header);
                    clearVariable(c.variable);
                    c.scale = nullptr;
                    c.scaleCount = 0;
                    c.updateCallback = nullptr;
                }));
                break;
            }
            case kMovingImage:
                if (v800)
                    movingImage(out, gauge_.checked<MovingImageElement>(e, "moving image"));
                else
                    movingImage(out, gauge_.checked<MovingImageElement610>(e, "moving image"));
                break;
        }
        // The list is an array of element pointers ended by a null one, and each slot is checked
        // before it is read. An element without a list gets no "children" key, while a list
        // holding just the null gives an empty array. Up to 65 children pass; the next one throws.
        if (h.children != nullptr) {
            json children = json::array();
            for (ElementHeader** child = h.children; gauge_.checked(child, "children list") != nullptr; ++child) {
                if (children.size() > 64) throw LoadError("children list without end");
                children.push_back(element(*child));
            }
            out["children"] = std::move(children);
        }
        return out;
    }

    template <typename Icon>
    void icon(json& out, const Icon& icon) {
        // One template serves both icon layouts, which must therefore keep the same names for
        // these fields. Taking the type from the record makes the host word check use the right
        // size and offsets.
        out["variable"] = variable(icon.variable);
        out["iconMode"] = icon.iconMode;
        out["frameCount"] = icon.frameCount;
        out["updateCallback"] = icon.updateCallback != nullptr;
        addHostWordCheck(out, nonzeroHostWords<Icon>(icon, [](Icon& c) {
            clearHeader(c.header);
            clearVariable(c.variable);
            c.iconMode = c.frameCount = 0;
            c.updateCallback = nullptr;
        }));
    }

    template <typename Strip>
    void movingImage(json& out, const Strip& strip) {
        // The two axes are described alike, each with its own variable, callback and range. As
        // with icons, both versions' records go through this one template.
        out["x"] = {{"variable", variable(strip.xVar)},
                    {"callback", strip.xCallback != nullptr},
                    {"min", strip.xMin},
                    {"max", strip.xMax}};
        out["y"] = {{"variable", variable(strip.yVar)},
                    {"callback", strip.yCallback != nullptr},
                    {"min", strip.yMin},
                    {"max", strip.yMax}};
        addHostWordCheck(out, nonzeroHostWords<Strip>(strip, [](Strip& c) {
            clearHeader(c.header);
            clearVariable(c.xVar);
            clearVariable(c.yVar);
            c.xCallback = c.yCallback = nullptr;
            c.xMin = c.xMax = c.yMin = c.yMax = 0;
        }));
    }

    // Only a version-800 header carries a mouse list, so a version-610 gauge gets an empty array
    // here, which describeGauge later replaces. The end record is included in the output; the list
    // may hold 257 records if the last of them is the end.
    json mouseRects() const {
        json out = json::array();
        const MouseRect* rect = gauge_.headerVersion() == kHeaderVersion800 ? gauge_.header800().mouseRects : nullptr;
        if (rect == nullptr) return out;
        for (;; ++rect) {
            const MouseRect& r = gauge_.checked(const_cast<MouseRect*>(rect), "mouse rect");
            out.push_back(mouseRect(r));
            if (r.rectKind == kEndOfList) break;
            if (out.size() > 256) throw LoadError("mouse list without end");
        }
        return out;
    }

public:
    // Public because describeGauge also uses it, for the list a version-610 gauge hands over. It
    // touches none of the failure list state.
    json mouseRect(const MouseRect& r) const {
        static const char* const kinds[] = {"end", "parent", "child", "endOfParent", "tooltip"};
        // The table is indexed by the kind's value, 0 to 4, and the comparison keeps any other
        // value from reading past it.
        json out{{"kind", r.rectKind < 5 ? kinds[r.rectKind] : "unknown"},
                 {"box", {r.rectX, r.rectY, r.rectWidth, r.rectHeight}},
                 {"cursor", r.cursor},
                 {"mouseFlags", hex(r.mouseFlags)}};
        // The kind decides how one pointer is read: a tooltip has its text where other kinds have
        // a handler. That is also why clearing `handler` below is enough for both.
        if (r.rectKind == kTooltip)
            out["tooltip"] = name(r.tooltipText);
        else
            out["handler"] = r.handler != nullptr;
        out["handlerData"] = pointerName(r.handlerData);
        addHostWordCheck(out, nonzeroHostWords<MouseRect>(r, [](MouseRect& c) {
            c.rectKind = c.mouseFlags = 0;
            c.rectX = c.rectY = c.rectWidth = c.rectHeight = c.cursor = 0;
            c.handler = nullptr;
            c.handlerData = nullptr;
        }));
        return out;
    }

private:
    const LoadedGauge& gauge_;
    // The described lists in order of first use. Elements refer to them by position, so entries
    // may only be appended.
    json failureLists_ = json::array();
    // Maps the address of a list's first record to its position in failureLists_.
    std::map<const FailureRecord*, int> failureIndex_;
};

json bitmaps(const LoadedGauge& gauge) {
    constexpr uint32_t kBitmapType = 2;
    json out = json::array();
    for (const Resource& resource : gauge.image().resources()) {
        if (resource.type != kBitmapType) continue;
        json bitmap{{"id", resource.id}, {"language", resource.language}};
        // Shorter data has no complete 40-byte bitmap header, so such a bitmap is listed with its
        // id and language only. The fields are copied out with memcpy because the resource bytes
        // need not be aligned for them.
        if (resource.data.size() >= 40) {
            int32_t width, height;
            uint16_t bits;
            uint32_t colours;
            std::memcpy(&width, resource.data.data() + 4, 4);
            std::memcpy(&height, resource.data.data() + 8, 4);
            std::memcpy(&bits, resource.data.data() + 14, 2);
            std::memcpy(&colours, resource.data.data() + 32, 4);
            bitmap["width"] = width;
            // A negative height marks a bitmap stored top row first; -64 is reported as 64.
            bitmap["height"] = std::abs(height);
            bitmap["bitsPerPixel"] = bits;
            // A colour count of 0 means the full palette for the depth: 16 entries at 4 bits, 256
            // at 8. Deeper bitmaps get no palette size.
            if (bits <= 8) bitmap["paletteSize"] = colours != 0 ? colours : 1u << bits;
        }
        out.push_back(std::move(bitmap));
    }
    return out;
}

}  // namespace

json describeRecords(const LoadedGauge& gauge) { return Describer(gauge).records(); }

// Finds variables by running the gauge: one start and one tick, then a look through the host calls
// they logged. A variable that the gauge passes to neither function in that time is not listed.
json discoverVariables(LoadedGauge& gauge) {
    // Remembers where the log stood, so that calls made before this start are not counted.
    const std::size_t first = gauge.calls.size();
    gauge.start();
    gauge.tick();
    json out = json::array();
    std::vector<uint32_t> seen;
    for (std::size_t i = first; i < gauge.calls.size(); ++i) {
        const HostCall& call = gauge.calls[i];
        if (call.function != "variableInitialize" && call.function != "variableRefresh") continue;
        // The first argument is the variable's address. at() throws std::out_of_range if the
        // logged call has no arguments.
        const uint32_t at = call.args.at(0);
        // A variable is usually initialized and then refreshed, so the same address can recur;
        // only its first appearance is kept, and the output follows that order.
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        seen.push_back(at);
        // The address came from gauge code, so it is checked before the token is read. The token
        // is the one the record holds after the tick.
        const auto& variable = gauge.checked<ModuleVar>(reinterpret_cast<void*>(at), "variable");
        out.push_back({{"token", variable.token},
                       {"at", "header" + signedHex(std::int64_t{at} - address(gauge.header()))}});
    }
    return out;
}

// The order matters: describeRecords reads the records before discoverVariables runs the gauge, so
// host words filled in during that run don't show up as nonzero bytes in the file.
json describeGauge(LoadedGauge& gauge) {
    json out = describeRecords(gauge);
    json imports = json::array();
    for (const Import& import : gauge.image().imports()) imports.push_back(import.dll + "!" + import.function);
    out["imports"] = std::move(imports);
    out["exports"] = gauge.image().exportNames();
    out["bitmaps"] = bitmaps(gauge);
    out["variables"] = discoverVariables(gauge);
    if (gauge.headerVersion() == kHeaderVersion610) {
        // A version-610 gauge hands its mouse list over at install.
        json rects = json::array();
        Describer describer(gauge);
        // Read only now, after discoverVariables has started the gauge. A null list skips the loop
        // and leaves an empty array.
        const MouseRect* rect = gauge.mouseList();
        for (; rect != nullptr; ++rect) {
            const MouseRect& r = gauge.checked(const_cast<MouseRect*>(rect), "mouse rect");
            rects.push_back(describer.mouseRect(r));
            if (r.rectKind == kEndOfList) break;
            if (rects.size() > 256) throw LoadError("mouse list without end");
        }
        // Replaces the empty array that describeRecords stored; the key keeps its place in the
        // ordered output.
        out["mouseRects"] = std::move(rects);
    }
    return out;
}

}  // namespace host
