// One module being checked, as the families of checks share it: the file, its
// records as the reader found them, and the findings so far.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/reader/gauge_records.h"

namespace host {

struct Lint {
    explicit Lint(const PeFile& file);

    void report(std::string_view check, std::string record, std::uint32_t address, std::string field,
                std::string message);
    void report(std::string_view check, const RecordView& record, std::string field, std::string message) {
        report(check, std::string(record.layout().name), record.address(), std::move(field), std::move(message));
    }
    // True when a finding already names this field; the reader's come first.
    bool reported(std::uint32_t address, std::string_view field) const;

    const PeFile& file;
    const ModuleView module;
    GaugeRecords records;
    std::vector<Finding> findings;
};

// The families of checks, each in a file of its own.
void checkModule(Lint& lint);    // exports, header, sections, imports
void checkPointers(Lint& lint);  // pointers, relocations
void checkGeometry(Lint& lint);  // scales, placement, mouse-areas
void checkBitmaps(Lint& lint);   // bitmaps, bitmap-formats, bitmap-language

}  // namespace host
