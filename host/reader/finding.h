// What reading or checking a module found wrong, located: the record, its
// address and field, and the check that found it; or, in a text file such as
// a panel configuration, the line.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class Severity { Error, Warning };

struct Finding {
    Severity severity = Severity::Error;
    std::string check;   // the name of the check that found it, such as "pointers"
    std::string record;  // "icon", "gauge header", "module", ...; empty for the file as a whole
    std::uint32_t address = 0;
    std::string field;  // empty when the finding is about the whole record
    std::string message;
    int lineNumber = 0;  // in a text file; 0 for a module

    // "<file>: error: icon at 0x10003040 (children): ... [lists]", for the
    // whole file "<file>: error: not a PE file (no MZ signature) [read]", or in
    // a text file "<file>:12: error: ... [libraries]"
    std::string line(const std::string& file) const;
    // The same without the severity: how a refused file is reported.
    std::string rejection(const std::string& file) const;

private:
    std::string where(const std::string& file) const;  // "<file>: " or "<file>:12: "
};

}  // namespace host
