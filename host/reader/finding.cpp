/*
 * Puts a finding into one line of text. The file prefix and the located message are built
 * separately, so that the full report and the rejection share them and differ only in the severity
 * and the check name.
 */
#include "host/reader/finding.h"

#include "host/reader/text.h"

namespace host {
namespace {

std::string located(const Finding& f) {
    // Without a record the finding is about the file as a whole, so address and field are left out
    // even if they are set.
    if (f.record.empty()) return f.message;
    std::string out = f.record + " at " + hexAddress(f.address);
    if (!f.field.empty()) out += " (" + f.field + ")";
    return out + ": " + f.message;
}

}  // namespace

std::string Finding::line(const std::string& file) const {
    return where(file) + (severity == Severity::Error ? "error" : "warning") + ": " + located(*this) + " [" + check +
           "]";
}

std::string Finding::rejection(const std::string& file) const { return where(file) + located(*this); }

std::string Finding::where(const std::string& file) const {
    return file + (lineNumber > 0 ? ":" + std::to_string(lineNumber) : "") + ": ";
}

}  // namespace host
