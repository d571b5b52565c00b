/*
 * Turns a gauge's already read records into ordered JSON, whose keys come out in the order the
 * code inserts them. moduleSummary refuses records that carry an error, lets a Summarizer build
 * the records' part, then adds imports, exports and bitmaps itself. Summarizer walks the element
 * tree by recursion and shows pointers either by their distance from the header or as whether they
 * are set. mouseRectsSummary uses the same class for a single mouse list, and bitmapsSummary needs
 * only the file.
 */
#include "host/reader/gauge_summary.h"


#include "host/reader/bitmap_format.h"
#include "host/reader/bytes.h"
#include "host/reader/text.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

// Holds references only, so the module and the records must outlive it; both callers use it as a
// temporary within one expression.
class Summarizer {
public:
    Summarizer(const ModuleView& module, const GaugeRecords& records) : module_(module), records_(records) {}

    // Linkage, importTable and header are dereferenced without a test, so all three must be
    // present. An empty element list is allowed for: element(0) then gives null.
    json module() const {
        json out;
        out["file"] = std::filesystem::path(module_.file().name()).filename().string();
        out["linkage"] = linkage(*records_.linkage);
        out["importTable"] = importTable(*records_.importTable);
        out["header"] = header(*records_.header);
        out["elements"] = element(0);
        out["failureLists"] = failureLists();
        out["mouseRects"] = mouseRects(records_.mouseRects);
        return out;
    }

    json mouseRects(const std::vector<MouseArea>& areas) const {
        json out = json::array();
        for (const MouseArea& area : areas) out.push_back(mouseRect(area));
        return out;
    }

private:
    // For any address but 0, records_.header must hold a value, since the name is built from its
    // address.
    std::string pointerName(std::uint32_t address) const {
        if (address == 0) return "null";
        return module_.relative(address, records_.header->address(), "header");
    }

    // Works per byte, not per word: a word with two nonzero bytes gives two offsets. The key is
    // left out when there are none.
    static void addHostWords(json& out, const RecordView& record) {
        json offsets = json::array();
        for (const std::uint32_t offset : record.nonzeroHostBytes()) offsets.push_back(signedHex(offset));
        if (!offsets.empty()) out["nonzeroHostWords"] = std::move(offsets);
    }

    json linkage(const RecordView& l) const {
        json out{{"id", l.u32("id")},
                 {"moduleInit", l.u32("moduleInit") != 0},
                 {"moduleDeinit", l.u32("moduleDeinit") != 0},
                 {"version", hex(l.u32("version"))},
                 {"gaugeHeaders",
                  json::array({pointerName(l.u32("gaugeHeaders[0]")), pointerName(l.u32("gaugeHeaders[1]"))})}};
        addHostWords(out, l);
        return out;
    }

    static json importTable(const RecordView& t) {
        return {{"tableId", t.u32("tableId")},
                {"services", "host"},
                {"endId", t.u32("endId")},
                {"endPointer", t.u32("endPointer")}};
    }

    // Lists the slots that are set, in the table's order: with only install and draw set it gives
    // "install", "draw".
    static json routines(const RecordView& h) {
        static constexpr std::pair<const char*, const char*> kSlots[] = {
            {"query", "queryRoutine"},   {"install", "installRoutine"},   {"initialize", "initializeRoutine"},
            {"update", "updateRoutine"}, {"generate", "generateRoutine"}, {"draw", "drawRoutine"},
            {"kill", "killRoutine"}};
        json set = json::array();
        for (const auto& [name, field] : kSlots)
            if (h.u32(field) != 0) set.push_back(name);
        return set;
    }

    json header(const RecordView& h) const {
        json out{{"version", h.u32("version")},
                 {"name", printable(records_.name, kMaxNameLength)},
                 {"routines", routines(h)},
                 {"nominalSize", h.u32("nominalSize")}};
        if (records_.headerVersion == kVersion800) {
            out["gaugeCallback"] = h.u32("gaugeCallback") != 0;
            // The once-only flag lies just after the header, where the module may have nothing.
            const std::uint32_t flag = h.address() + h.layout().size;
            out["firstDrawFlag"] = module_.contains(flag, 4) ? json(module_.u32(flag)) : json(nullptr);
        }
        addHostWords(out, h);
        return out;
    }

    // Writes one element and, through its children, everything below it, so a child list must
    // never lead back to an ancestor. The failures number is a position in the failureLists array,
    // -1 for none.
    json element(std::size_t index) const {
        if (index >= records_.elements.size()) return nullptr;
        const ElementNode& node = records_.elements[index];
        const RecordView& e = node.record;
        json out{{"kind", elementKindName(node.kind)},
                 {"bitmapId", e.u32("bitmapId")},
                 {"pos", {e.i32("posX"), e.i32("posY")}},
                 {"pivot", {e.i32("pivotX"), e.i32("pivotY")}},
                 {"gauge", pointerName(e.u32("gauge"))},
                 {"failures", node.failureList},
                 {"imageFlags", hex(e.u32("imageFlags"))}};
        switch (node.kind) {
            case kKindIcon:
                out["variable"] = {{"token", e.u32("variable.token")}};
                out["iconMode"] = e.u32("iconMode");
                out["frameCount"] = e.u32("frameCount");
                out["updateCallback"] = e.u32("updateCallback") != 0;
                break;
            case kKindNeedle:
                out["variable"] = {{"token", e.u32("variable.token")}};
                out["scale"] = scale(node);
                out["scaleCount"] = e.u32("scaleCount");
                out["updateCallback"] = e.u32("updateCallback") != 0;
                break;
            case kKindMovingImage:
                // The axis letter goes before each field name, so x reads xVar.token, xCallback,
                // xMin and xMax.
                for (const char* axis : {"x", "y"}) {
                    const std::string a = axis;
                    out[a] = {{"variable", {{"token", e.u32(a + "Var.token")}}},
                              {"callback", e.u32(a + "Callback") != 0},
                              {"min", e.f64(a + "Min")},
                              {"max", e.f64(a + "Max")}};
                }
                break;
            default: break;
        }
        addHostWords(out, e);
        // Tests the pointer rather than the list: a null pointer gives no children key, while a
        // pointer to an empty list gives an empty array.
        if (e.u32("children") != 0) {
            json children = json::array();
            for (const std::size_t child : node.children) children.push_back(element(child));
            out["children"] = std::move(children);
        }
        return out;
    }

    static json scale(const ElementNode& needle) {
        json points = json::array();
        for (const RecordView& p : needle.scale) {
            json point{{"px", p.i32("px")}, {"py", p.i32("py")}, {"value", p.f64("value")}};
            addHostWords(point, p);
            points.push_back(std::move(point));
        }
        return points;
    }

    // Keeps the order of records_.failureLists, because elements refer to these lists by position.
    json failureLists() const {
        json out = json::array();
        for (const FailureList& list : records_.failureLists) {
            json entries = json::array();
            for (const RecordView& r : list.records) {
                json entry{{"failureKey", r.u32("failureKey")}, {"failureAction", r.u32("failureAction")}};
                addHostWords(entry, r);
                entries.push_back(std::move(entry));
            }
            out.push_back(std::move(entries));
        }
        return out;
    }

    // With an origin of 10, 20 and a box of 5, 6, 30, 40, a child's "at" is 15, 26, 30, 40. The
    // origins are 64-bit, so the sums are too and do not wrap at 32 bits.
    json mouseRect(const MouseArea& area) const {
        static const char* const kKinds[] = {"end", "parent", "child", "endOfParent", "tooltip"};
        const RecordView& r = area.record;
        const std::int32_t x = r.i32("rectX"), y = r.i32("rectY"), w = r.i32("rectWidth"), h = r.i32("rectHeight");
        json out{{"kind", area.kind < 5 ? kKinds[area.kind] : "unknown"}, {"box", {x, y, w, h}}};
        // Parents and children lie inside their parent's box; "at" is where that puts them on the gauge.
        if (area.kind == kRectParent || area.kind == kRectChild)
            out["at"] = {area.originX + x, area.originY + y, w, h};
        out["cursor"] = r.i32("cursor");
        out["mouseFlags"] = hex(r.u32("mouseFlags"));
        // Text that leaves the image, or has no end within kMaxNameLength characters, is shown as
        // an empty string.
        if (area.kind == kRectTooltip)
            out["tooltip"] = printable(module_.text(r.u32("tooltipText"), kMaxNameLength).value_or(""), kMaxNameLength);
        else
            out["handler"] = r.u32("handler") != 0;
        out["handlerData"] = pointerName(r.u32("handlerData"));
        addHostWords(out, r);
        return out;
    }

    const ModuleView& module_;
    const GaugeRecords& records_;
};

}  // namespace

json moduleSummary(const ModuleView& module, const GaugeRecords& records) {
    // Has to stay ahead of the Summarizer, which takes the main records to be present.
    if (const Finding* error = records.firstError()) throw LoadError(error->rejection(module.file().name()));
    json out = Summarizer(module, records).module();
    json imports = json::array();
    for (const Import& import : module.file().imports()) imports.push_back(import.shown());
    out["imports"] = std::move(imports);
    json exports = json::array();
    for (const Export& e : module.file().exports()) exports.push_back(printable(e.name));
    out["exports"] = std::move(exports);
    out["bitmaps"] = bitmapsSummary(module.file());
    return out;
}

json mouseRectsSummary(const ModuleView& module, const GaugeRecords& records, const std::vector<MouseArea>& areas) {
    return Summarizer(module, records).mouseRects(areas);
}

json bitmapsSummary(const PeFile& file) {
    json out = json::array();
    for (const Resource& resource : file.resources()) {
        if (resource.type != kBitmapResource) continue;
        json bitmap{{"id", resource.id}, {"language", resource.language}};
        // The fields read below end at byte 36, so 40 bytes hold them all. A shorter resource is
        // still listed, with id and language only.
        if (resource.data.size() >= 40) {
            const Bytes header(resource.data, file.name(), kBitmapArea);
            const auto height = header.i32(8, "bitmap height");
            const auto bits = header.u16(14, "bits per pixel");
            const auto colours = header.u32(32, "colours used");
            bitmap["width"] = header.i32(4, "bitmap width");
            // A negative height marks a bitmap stored top row first, so its absolute value is
            // shown. Widening before negating lets -2147483648 come out as 2147483648.
            bitmap["height"] = height < 0 ? -std::int64_t{height} : std::int64_t{height};
            bitmap["bitsPerPixel"] = bits;
            // At these depths pixels are palette indices, and a colour count of 0 means a full
            // palette: 4 bits give 16 and 8 bits give 256, while a count of 20 stays 20.
            if (bits <= 8) bitmap["paletteSize"] = colours != 0 ? colours : 1u << bits;
        }
        out.push_back(std::move(bitmap));
    }
    return out;
}

}  // namespace host
