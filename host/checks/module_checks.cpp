// The module as a whole: its exports, the values of its linkage, header and
// import table, its sections and its imports.
#include "host/checks/lint.h"
#include "host/reader/host_imports.h"
#include "host/reader/text.h"

namespace host {
namespace {

constexpr std::uint32_t kLinkageId = 0x13;
constexpr std::uint32_t kServiceTableId = 15;

// One row ties a gauge header's version to the version its linkage record must carry and the size
// the header must state. checkHeader compares a module against the one row matching its header.
struct HeaderVersion {
    std::uint32_t version, linkageVersion, nominalSize;
};
// A header of version kVersion800 goes with linkage version 0x800 and nominal size 100. A version
// without a row here gets no finding from the comparison in checkHeader, so a new version needs
// its own row.
constexpr HeaderVersion kHeaderVersions[] = {{kVersion800, 0x800, 100}, {kVersion610, 0, 371}};

// The host reads and writes both exported records as data.
void checkExports(Lint& lint) {
    for (const char* name : {"Linkage", "ImportTable"}) {
        const Export* found = lint.file.findExport(name);
        if (found == nullptr) continue;  // the reader says so
        // Exports are kept by offset from the base, while findings carry full addresses, hence the
        // sum.
        const std::uint32_t address = lint.module.base() + found->rva;
        // The cases below run from worst to mildest and stop at the first that fits, so each
        // export gets one finding at most. An export in executable, read-only memory is reported
        // as code and not also as unwritable.
        const Section* section = lint.file.sectionAt(found->rva);
        if (section == nullptr)
            lint.report("exports", name, address, "", "lies in no section");
        else if (section->executable())
            lint.report("exports", name, address, "", "lies in " + section->name + ", which is code, not data");
        else if (!section->writable())
            lint.report("exports", name, address, "",
                        "lies in " + section->name + ", which is not writable, and the host writes into it");
    }
}

// Each record is optional, as the reader may not have reached it, so each comparison runs only on
// what is present. The table and the linkage id are judged alone; the versions need linkage and
// header together.
void checkHeader(Lint& lint) {
    const GaugeRecords& records = lint.records;
    if (records.importTable) {
        const RecordView& table = *records.importTable;
        if (table.u32("tableId") != kServiceTableId)
            lint.report("header", table, "tableId",
                        "is " + std::to_string(table.u32("tableId")) + ", not 15 (the panel service table)");
        // A nonzero id after the first entry means the list goes on, where one entry and a closing
        // zero are expected.
        if (table.u32("endId") != 0)
            lint.report("header", table, "endId",
                        "is " + std::to_string(table.u32("endId")) + ": the table does not end after its one entry");
    }
    if (records.linkage && records.linkage->u32("id") != kLinkageId)
        lint.report("header", *records.linkage, "id", "is " + hex(records.linkage->u32("id")) + ", not 0x13");
    // The comparisons below set one record against the other, so with either absent there is
    // nothing to hold them to.
    if (!records.linkage || !records.header) return;
    for (const HeaderVersion& expected : kHeaderVersions) {
        // headerVersion is the reader's verdict on the header and picks the row. The linkage
        // version and nominal size are then checked separately, so a module can get both findings.
        if (records.headerVersion != expected.version) continue;
        const std::string version = std::to_string(expected.version);
        const std::uint32_t linkageVersion = records.linkage->u32("version");
        if (linkageVersion != expected.linkageVersion)
            lint.report("header", *records.linkage, "version",
                        "is " + hex(linkageVersion) + ", not " + hex(expected.linkageVersion) +
                            " as for a version-" + version + " gauge header");
        const std::uint32_t nominalSize = records.header->u32("nominalSize");
        if (nominalSize != expected.nominalSize)
            lint.report("header", *records.header, "nominalSize",
                        "is " + std::to_string(nominalSize) + ", not " + std::to_string(expected.nominalSize) +
                            " as in a version-" + version + " header");
    }
}

void checkSections(Lint& lint) {
    const std::uint32_t base = lint.module.base();
    // A section has no record layout, so the finding uses the word "section" as its record and the
    // section's own name as the field.
    for (const Section& section : lint.file.sections())
        if (section.writable() && section.executable())
            lint.report("sections", "section", base + section.rva, section.name, "is writable and executable");
    const std::uint32_t entry = lint.file.entryRva();
    if (entry == 0) return;  // a module without an entry routine
    const Section* section = lint.file.sectionAt(entry);
    // The null test must come first; the message below makes the same distinction before it reads
    // the section's name.
    if (section == nullptr || !section->executable())
        lint.report("sections", "module", base, "entry point",
                    hexAddress(base + entry) + " lies in " +
                        (section == nullptr ? "no section" : section->name + ", which is not code"));
}

void checkImports(Lint& lint) {
    // An import without a function name is reported without a lookup. The finding's address is the
    // import's slot, so two missing functions of one DLL stay apart.
    for (const Import& import : lint.file.imports())
        if (import.function.empty() || !hostImport(import.dll, import.function))
            lint.report("imports", "import", lint.module.base() + import.slotRva, "",
                        import.shown() + " is not one the host provides, so the gauge does not load here");
}

}  // namespace

// The four read only the file and its records, not each other's findings, so their order matters
// only to the order in which findings are reported.
void checkModule(Lint& lint) {
    checkExports(lint);
    checkHeader(lint);
    checkSections(lint);
    checkImports(lint);
}

}  // namespace host
