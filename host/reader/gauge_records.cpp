/*
 * Follows the pointers of a gauge module from its Linkage and ImportTable exports to the gauge
 * header, then to the name, the element tree and, in version 800, the mouse list. The header's
 * version picks the record layouts used from there on. Addresses are checked against the image
 * before records are read through them. What is wrong becomes a finding, and reading goes on with
 * whatever can still be reached, so a result may be partial. Elements refer to parents, children
 * and failure lists by index into the result's vectors.
 */
#include "host/reader/gauge_records.h"

#include <map>
#include <set>

#include "host/reader/text.h"

namespace host {
namespace {

// Where a pointer was found: the record holding it and the field.
struct Origin {
    std::string record;
    std::uint32_t address = 0;
    std::string field;
};

Origin originOf(const RecordView& record, std::string_view field) {
    return {std::string(record.layout().name), record.address(), std::string(field)};
}

// Gathers the result in out_, which read() moves away at the end, so a Reader serves for one call.
// Origins are passed down with the addresses so that a bad target is reported at the pointer that
// led to it.
class Reader {
public:
    explicit Reader(const ModuleView& module) : module_(module) {}

    GaugeRecords read() {
        const Export* linkage = module_.file().findExport("Linkage");
        const Export* importTable = module_.file().findExport("ImportTable");
        const Origin moduleOrigin{"module", module_.base(), ""};
        // Both exports are looked at before giving up, so a module lacking the two gets two
        // findings.
        if (linkage == nullptr) error("exports", moduleOrigin, "no Linkage export");
        if (importTable == nullptr) error("exports", moduleOrigin, "no ImportTable export");
        if (linkage == nullptr || importTable == nullptr) return std::move(out_);

        const Origin exportOrigin{"export directory", module_.base(), ""};
        // An export gives an offset from the image base, while the pointers inside records are
        // used as full addresses, so the base is added here only.
        out_.linkage = record(kLinkageLayout, module_.base() + linkage->rva,
                              {exportOrigin.record, exportOrigin.address, "Linkage"}, "exports");
        out_.importTable = record(kImportTableLayout, module_.base() + importTable->rva,
                                  {exportOrigin.record, exportOrigin.address, "ImportTable"}, "exports");
        if (out_.linkage && out_.importTable) readHeader(*out_.linkage);
        return std::move(out_);
    }

private:
    void error(const char* check, const Origin& at, std::string message) {
        out_.findings.push_back({Severity::Error, check, at.record, at.address, at.field, std::move(message)});
    }

    // The record at a pointer's target, when the whole of it lies inside the image.
    std::optional<RecordView> record(const RecordLayout& layout, std::uint32_t address, const Origin& from,
                                     const char* check = "pointers") {
        if (module_.contains(address, layout.size)) return RecordView(module_, layout, address);
        // One readable byte at the address tells a record cut off by the end of the image from a
        // pointer that misses the image altogether.
        error(check, from,
              std::string(layout.name) + " at " + hexAddress(address) +
                  (module_.contains(address, 1) ? " runs past the end of the image" : " lies outside the image"));
        return std::nullopt;
    }

    void readHeader(const RecordView& linkage) {
        const std::uint32_t address = linkage.u32("gaugeHeaders[0]");
        const Origin from = originOf(linkage, "gaugeHeaders[0]");
        // Only the four bytes of the version can be checked at this point, because the size of the
        // header depends on it.
        if (!module_.contains(address, 4)) {
            error("pointers", from, "gauge header at " + hexAddress(address) + " lies outside the image");
            return;
        }
        out_.headerVersion = module_.u32(address);
        const RecordLayout* layout = out_.headerVersion == kVersion800   ? &kGaugeHeader800Layout
                                     : out_.headerVersion == kVersion610 ? &kGaugeHeader610Layout
                                                                         : nullptr;
        if (layout == nullptr) {
            error("header", {"gauge header", address, "version"},
                  "unknown gauge header version " + std::to_string(out_.headerVersion) + " (800 or 610)");
            return;
        }
        // Now that the layout is known, the header is checked again at its full size.
        out_.header = record(*layout, address, from);
        if (!out_.header) return;
        const RecordView& header = *out_.header;
        // A bad name is reported but does not stop the elements and mouse areas from being read.
        const std::uint32_t nameAddress = header.u32("name");
        if (const auto name = module_.text(nameAddress, kMaxNameLength))
            out_.name = *name;
        else
            error("pointers", originOf(header, "name"),
                  "name at " + hexAddress(nameAddress) + " does not end within the image or " +
                      std::to_string(kMaxNameLength) + " characters");
        // rootSlot leads to a slot that holds the root's address, so there are two pointers to
        // follow. A zero in the slot is not taken for an empty tree but goes through the same
        // check as other element addresses.
        if (const auto slot = record(kPointerLayout, header.u32("rootSlot"), originOf(header, "rootSlot")))
            readElements(slot->u32("pointer"), {"root slot", slot->address(), ""});
        // The version is tested first so that the field is asked of an 800 header only. Zero means
        // that there is no mouse list and is no error.
        if (out_.headerVersion == kVersion800 && header.u32("mouseRects") != 0)
            out_.mouseRects = readMouseList(module_, header.u32("mouseRects"), out_.findings);
    }

    // An element still to be read. The parent is an index into out_.elements, or -1 for the root,
    // and from is the slot that pointed here.
    struct Pending {
        std::uint32_t address;
        int parent;
        Origin from;
    };

    // Walks the tree with its own stack, so deep nesting in the module cannot exhaust the call
    // stack. A parent is stored before its children: a root with children A and B, where A has a
    // child C, gives the order root, A, C, B.
    void readElements(std::uint32_t root, const Origin& from) {
        std::vector<Pending> pending{{root, -1, from}};
        std::set<std::uint32_t> seen;
        while (!pending.empty()) {
            const Pending next = std::move(pending.back());
            pending.pop_back();
            // Marking addresses as they are taken off the stack ends loops: a second arrival is
            // reported and its children are not followed again.
            if (!seen.insert(next.address).second) {
                error("lists", next.from,
                      "element at " + hexAddress(next.address) + " is reached twice (a loop or a shared child)");
                continue;
            }
            // Tested before the next element is read, so the tree may hold exactly kMaxElements.
            // What is still waiting is dropped, and the elements already read are kept.
            if (out_.elements.size() == kMaxElements) {
                error("lists", next.from, "the element tree has more than " + std::to_string(kMaxElements) +
                                              " elements");
                return;
            }
            const auto children = readElement(next);
            // Pushed last to first, so the first child is taken off the stack first and siblings
            // keep the order of the list.
            for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(*child);
        }
    }

    // Adds the element and returns its children, to be read next.
    std::vector<Pending> readElement(const Pending& at) {
        // The common header is read first because its kind, together with the gauge version,
        // decides the full layout. The same address is then checked again for that layout's size.
        const auto header = record(kElementHeaderLayout, at.address, at.from);
        if (!header) return {};
        const std::uint32_t kind = header->u32("kind");
        const RecordLayout* layout = elementLayout(kind, out_.headerVersion);
        if (layout == nullptr) {
            error("elements", originOf(*header, "kind"),
                  kind == kKindNeedle ? "needle element in a version-610 gauge"
                                      : "unknown element kind " + std::to_string(kind));
            return {};
        }
        const auto element = record(*layout, at.address, at.from);
        if (!element) return {};
        // The element is addressed by index from here on, since a reference into the vector would
        // not survive a later push_back.
        const std::size_t index = out_.elements.size();
        out_.elements.push_back({*element, kind, at.parent, {}, -1, {}});
        // A child is entered with its parent only after its own record was read, so children never
        // holds an index without an element.
        if (at.parent >= 0) out_.elements[std::size_t(at.parent)].children.push_back(index);
        if (element->u32("failures") != 0)
            out_.elements[index].failureList = readFailureList(element->u32("failures"), originOf(*element, "failures"));
        if (kind == kKindNeedle) out_.elements[index].scale = readScale(*element);

        std::vector<Pending> children;
        // The list is an array of 4-byte addresses closed by a zero. A zero list address means
        // that there are no children.
        const std::uint32_t list = element->u32("children");
        if (list == 0) return children;
        for (std::size_t i = 0;; ++i) {
            const std::uint32_t entry = list + std::uint32_t(4 * i);
            const Origin from = originOf(*element, "children[" + std::to_string(i) + "]");
            // The closing zero has to be among the first kMaxChildren entries, which leaves room
            // for one child fewer than that. As with the other breaks, the children found so far
            // are still returned.
            if (i == kMaxChildren) {
                error("lists", originOf(*element, "children"),
                      "children list at " + hexAddress(list) + " has no end within " + std::to_string(kMaxChildren) +
                          " entries");
                break;
            }
            // Only later entries count as a list running out. If the very first one is outside,
            // record() below reports it as a bad pointer.
            if (i > 0 && !module_.contains(entry, 4)) {
                error("lists", originOf(*element, "children"), "children list at " + hexAddress(list) +
                                                                   " runs out of the image after " +
                                                                   std::to_string(i) + " entries");
                break;
            }
            const auto slot = record(kPointerLayout, entry, from);
            if (!slot) break;
            const std::uint32_t child = slot->u32("pointer");
            if (child == 0) break;
            // The origin names the single entry, such as children[2], so a bad child is reported
            // at the slot that holds it.
            children.push_back({child, int(index), from});
        }
        return children;
    }

    // Returns an index into out_.failureLists. Elements may point to the same list, so lists are
    // remembered by address, which also keeps the errors of a shared list from being reported
    // again.
    int readFailureList(std::uint32_t address, const Origin& from) {
        if (auto known = failureIndex_.find(address); known != failureIndex_.end()) return known->second;
        FailureList list{address, {}};
        for (std::size_t i = 0;; ++i) {
            if (i == kMaxFailureRecords) {
                error("lists", from, "failure list at " + hexAddress(address) + " has no end within " +
                                         std::to_string(kMaxFailureRecords) + " records");
                break;
            }
            // Records lie 12 bytes apart, so the third one (i = 2) starts 24 bytes into the list.
            const std::uint32_t at = address + std::uint32_t(12 * i);
            if (i > 0 && !module_.contains(at, kFailureRecordLayout.size)) {
                error("lists", from, "failure list at " + hexAddress(address) + " runs out of the image after " +
                                         std::to_string(i) + " records");
                break;
            }
            const auto entry = record(kFailureRecordLayout, at, from);
            if (!entry) break;
            // Stored before the key is tested, so a complete list ends with its closing record,
            // the one whose failureKey is 0. Code that goes through the records has to expect it.
            list.records.push_back(*entry);
            if (entry->u32("failureKey") == 0) break;
        }
        // A list that broke off is stored too, even if empty, so the caller gets a valid index in
        // each case.
        const int index = int(out_.failureLists.size());
        out_.failureLists.push_back(std::move(list));
        failureIndex_[address] = index;
        return index;
    }

    // An empty result means either no points or a reported error. The needle stays in the element
    // list both ways.
    std::vector<RecordView> readScale(const RecordView& needle) {
        const std::uint32_t address = needle.u32("scale"), count = needle.u32("scaleCount");
        if (count > kMaxScalePoints) {
            error("scales", originOf(needle, "scaleCount"),
                  std::to_string(count) + " scale points (at most " + std::to_string(kMaxScalePoints) + ")");
            return {};
        }
        std::vector<RecordView> points;
        // With no points the table address is not looked at, so it may hold anything.
        if (count == 0) return points;
        // Needles may share a table, and each shows all of it: the total bounds the description.
        if (count > kMaxScalePointsInAll - scalePoints_) {
            error("scales", originOf(needle, "scaleCount"),
                  "the needles' scale tables hold more than " + std::to_string(kMaxScalePointsInAll) +
                      " points together");
            return points;
        }
        // The test above keeps this sum within kMaxScalePointsInAll, so its subtraction cannot
        // wrap. The points are counted before the address is checked, so a table refused below
        // still uses up its share.
        scalePoints_ += count;
        const Origin from = originOf(needle, "scale");
        // The first point is checked by itself to tell a wrong address from a table that starts
        // inside the image but is too long for it.
        if (!module_.contains(address, kNonlinearityPointLayout.size)) {
            error("pointers", from, "scale table at " + hexAddress(address) + " lies outside the image");
            return points;
        }
        if (!module_.contains(address, count * kNonlinearityPointLayout.size)) {
            error("lists", from,
                  "scale table of " + std::to_string(count) + " points at " + hexAddress(address) +
                      " runs out of the image");
            return points;
        }
        // The whole table was checked above, so the views are made directly, without a check for
        // each point.
        for (std::uint32_t i = 0; i < count; ++i)
            points.emplace_back(module_, kNonlinearityPointLayout, address + i * kNonlinearityPointLayout.size);
        return points;
    }

    const ModuleView& module_;
    GaugeRecords out_;
    // From the address of a failure list to its index in out_.failureLists.
    std::map<std::uint32_t, int> failureIndex_;
    std::uint32_t scalePoints_ = 0;
};

}  // namespace

// Warnings are passed over. The result points into findings, so it holds only until that vector
// changes; null means no errors.
const Finding* GaugeRecords::firstError() const {
    for (const Finding& finding : findings)
        if (finding.severity == Severity::Error) return &finding;
    return nullptr;
}

GaugeRecords readGaugeRecords(const ModuleView& module) { return Reader(module).read(); }

// Reads a flat list in which a parent rect opens a nested area and an end-of-parent rect closes
// it. Each rect read is returned with the origin it is relative to, including the closing ones,
// and after an error the areas read so far are returned.
std::vector<MouseArea> readMouseList(const ModuleView& module, std::uint32_t address, std::vector<Finding>& findings) {
    std::vector<MouseArea> areas;
    // The stack of open parents. Its first entry stands for the gauge itself and is never popped,
    // so back() is valid throughout. The sums are 64-bit because nested 32-bit offsets could
    // overflow an int.
    std::vector<std::pair<std::int64_t, std::int64_t>> origins{{0, 0}};
    for (std::size_t i = 0;; ++i) {
        const std::uint32_t at = address + std::uint32_t(i * kMouseRectLayout.size);
        auto problem = [&](const char* check, std::string message) {
            findings.push_back({Severity::Error, check, "mouse rect", at, "", std::move(message)});
        };
        // The end rect has to be among the first kMaxMouseRects entries.
        if (i == kMaxMouseRects) {
            problem("lists", "mouse list at " + hexAddress(address) + " has no end within " +
                                 std::to_string(kMaxMouseRects) + " rects");
            return areas;
        }
        if (!module.contains(at, kMouseRectLayout.size)) {
            problem(i == 0 ? "pointers" : "lists", "mouse list at " + hexAddress(address) +
                                                       (i == 0 ? " lies outside the image"
                                                               : " runs out of the image at entry " +
                                                                     std::to_string(i)));
            return areas;
        }
        const std::uint32_t kind = module.u32(at);
        const RecordView rect(module, kind == kRectTooltip ? kTooltipRectLayout : kMouseRectLayout, at);
        // This copies the pair. A reference into the vector could dangle when a parent rect adds
        // to it below.
        const auto [ox, oy] = origins.back();
        // Stored with the origin in force before the rect takes effect, so a parent is placed
        // relative to the area around it. A parent at (10, 20) has origin (0, 0) and its children
        // (10, 20); a parent at (5, 5) inside it gives its own children (15, 25).
        areas.push_back({rect, kind, ox, oy});
        switch (kind) {
            case kRectEnd:
                if (origins.size() > 1)
                    problem("lists", std::to_string(origins.size() - 1) + " parent area(s) left open at the end");
                return areas;
            case kRectParent: origins.emplace_back(ox + rect.i32("rectX"), oy + rect.i32("rectY")); break;
            case kRectEndOfParent:
                // A surplus end is reported and ignored, which keeps the bottom entry of the stack
                // in place.
                if (origins.size() == 1)
                    problem("lists", "end of a parent area with no parent open");
                else
                    origins.pop_back();
                break;
            case kRectChild: break;
            case kRectTooltip:
                // The text is only tested here and not kept. The finding is built by hand because
                // problem() leaves the field empty.
                if (!module.text(rect.u32("tooltipText"), kMaxNameLength))
                    findings.push_back({Severity::Error, "pointers", "mouse rect", at, "tooltipText",
                                        "text at " + hexAddress(rect.u32("tooltipText")) +
                                            " does not end within the image"});
                break;
            // An unknown kind stays in the result and reading goes on with the next rect, as the
            // entries are evenly spaced whatever their kind.
            default: problem("lists", "unknown mouse rect kind " + std::to_string(kind)); break;
        }
    }
}

}  // namespace host
