// Every pointer field of every record the reader reached: where it points, and
// whether a move of the module from its preferred base adjusts it.
#include "host/checks/lint.h"
#include "host/reader/text.h"

namespace host {
namespace {

// A pointer field, named as the reader names it when it follows the pointer.
struct PointerField {
    // This name, the address below and the field name go into findings as they are, and
    // checkPlaces passes the last two to Lint::reported, so they must match what the reader uses
    // or a problem is listed twice.
    std::string record;
    // Where the record starts, not the pointer: a field at offset 8 of a record at 0x10001000 has
    // this as 0x10001000 and at as 0x10001008.
    std::uint32_t recordAddress = 0;
    std::string field;
    std::uint32_t at = 0;  // the pointer itself
    // Decides what kind of section placeProblem accepts as the target.
    FieldType type = FieldType::Data;
    bool nullable = false;
};

// Lists the pointers without judging them, so that both checks walk the same fields in the same
// order. Only records the reader reached contribute; a record it could not follow adds nothing.
std::vector<PointerField> pointerFields(const Lint& lint) {
    const ModuleView& module = lint.module;
    const GaugeRecords& records = lint.records;
    std::vector<PointerField> fields;
    // Takes the pointers from the record's layout, so a pointer added to a layout is checked here
    // without further code.
    auto add = [&](const RecordView& record) {
        for (const Field& field : record.layout().fields)
            if (field.isPointer())
                fields.push_back({std::string(record.layout().name), record.address(), std::string(field.name),
                                  record.address() + field.offset, field.type, field.nullable});
    };
    if (records.linkage) add(*records.linkage);
    if (records.header) {
        add(*records.header);
        // The header's rootSlot leads to a slot that itself holds a pointer, so the slot is listed
        // as a small record of its own. It is read later through its address, hence the test that
        // all four bytes lie in the image.
        const std::uint32_t slot = records.header->u32("rootSlot");
        if (module.contains(slot, 4)) fields.push_back({"root slot", slot, "", slot, FieldType::Data, false});
    }
    for (const ElementNode& element : records.elements) {
        add(element.record);
        // Each entry of the children list, its closing null included.
        const std::uint32_t list = element.record.u32("children");
        if (list == 0) continue;
        // Two bounds besides the closing null: kMaxChildren and the end of the image. A list that
        // never closes therefore still ends, and no entry is read beyond the module.
        for (std::uint32_t i = 0; i < kMaxChildren && module.contains(list + 4 * i, 4); ++i) {
            const std::uint32_t entry = list + 4 * i;
            // The closing null is listed as nullable, so checkPlaces accepts it, while
            // checkRelocations can still object to a relocation on it. A list at 0x10002000 with
            // two children gives entries at 0x10002000, 0x10002004 and 0x10002008.
            const bool end = module.u32(entry) == 0;
            fields.push_back({std::string(element.record.layout().name), element.record.address(),
                              "children[" + std::to_string(i) + "]", entry, FieldType::Data, end});
            if (end) break;
        }
    }
    for (const MouseArea& area : records.mouseRects) add(area.record);
    return fields;
}

// What is wrong with where a set pointer points; empty when nothing is.
std::string placeProblem(const ModuleView& module, std::uint32_t target, FieldType type) {
    // Only the first byte of the target is tested here; whether the whole record fits is not
    // judged. Expects a target that is not null, which checkPlaces handles itself.
    if (!module.contains(target, 1)) return hexAddress(target) + " lies outside the image";
    const Section* section = module.sectionAt(target);
    const std::string in = hexAddress(target) + " lies in ";
    if (section == nullptr) return in + "no section";
    // Code must be executable. Data must be writable and not executable, as the host writes there.
    // Other types need only be readable and not executable, so a read-only section is fine for
    // them.
    switch (type) {
        case FieldType::Code:
            if (!section->executable()) return in + section->name + ", which is not code";
            break;
        case FieldType::Data:
            if (section->executable()) return in + section->name + ", which is code, not data";
            if (!section->writable())
                return in + section->name + ", which is not writable, and the host writes into this record";
            break;
        default:
            if (section->executable()) return in + section->name + ", which is code, not data";
            if (!section->readable()) return in + section->name + ", which is not readable";
            break;
    }
    return {};
}

void checkPlaces(Lint& lint, const std::vector<PointerField>& fields) {
    for (const PointerField& field : fields) {
        // A field already named in a finding is skipped, so one bad pointer is not reported twice
        // in different words.
        if (lint.reported(field.recordAddress, field.field)) continue;
        const std::uint32_t target = lint.module.u32(field.at);
        const std::string problem =
            target == 0 ? (field.nullable ? "" : "is null") : placeProblem(lint.module, target, field.type);
        if (!problem.empty()) lint.report("pointers", field.record, field.recordAddress, field.field, problem);
    }
}

void checkRelocations(Lint& lint, const std::vector<PointerField>& fields) {
    const ModuleView& module = lint.module;
    // With no relocations at all, every set pointer would fail in the same way, so one finding for
    // the module stands for them. Without any pointer fields there is nothing to adjust and
    // nothing to report.
    if (lint.file.relocations().empty()) {
        if (!fields.empty())
            lint.report("relocations", "module", module.base(), "",
                        "has no base relocations: loaded away from its preferred base, its records would point "
                        "into nowhere");
        return;
    }
    for (const PointerField& field : fields) {
        const std::uint32_t target = module.u32(field.at);
        // The relocation lookup goes by offset from the base and for the place holding the
        // pointer, not for its target. Loading adds the distance moved to each relocated place:
        // moved from 0x10000000 to 0x20000000, a relocated null would become 0x10000000 and pass
        // for a real pointer.
        const bool set = target != 0, relocated = lint.file.relocated(module.rva(field.at));
        // A pointer out of the image points into nowhere wherever the module lies.
        if (set && !relocated && module.contains(target, 1))
            lint.report("relocations", field.record, field.recordAddress, field.field,
                        "no base relocation covers it: loaded away from its preferred base, it would point into "
                        "nowhere");
        else if (!set && relocated)
            lint.report("relocations", field.record, field.recordAddress, field.field,
                        "null, but a base relocation covers it: loaded away from its preferred base, it would no "
                        "longer be null");
    }
}

}  // namespace

// The fields are gathered once for both checks. They ask different questions, so one pointer may
// be reported by each.
void checkPointers(Lint& lint) {
    const std::vector<PointerField> fields = pointerFields(lint);
    checkPlaces(lint, fields);
    checkRelocations(lint, fields);
}

}  // namespace host
