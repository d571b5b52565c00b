// A gauge's records as the host finds them from its exports: Linkage and
// ImportTable, the gauge header, the element tree with its failure lists and
// scale tables, and the mouse list. Reading follows each pointer only after
// checking where it leads, and gives up on a list at a limit no gauge comes
// near, so any file is read quickly and completely; what is wrong on the way is
// collected as findings, and the rest is still read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/reader/finding.h"
#include "host/reader/module_view.h"

namespace host {

// Limits well above any gauge's; a list that reaches one is taken as endless.
inline constexpr std::size_t kMaxElements = 256;
inline constexpr std::size_t kMaxChildren = 256;
inline constexpr std::size_t kMaxFailureRecords = 64;
inline constexpr std::uint32_t kMaxScalePoints = 1024;
inline constexpr std::uint32_t kMaxScalePointsInAll = 4096;  // every needle's table together, as described
inline constexpr std::size_t kMaxMouseRects = 1024;
inline constexpr std::size_t kMaxNameLength = 256;

struct ElementNode {
    RecordView record;  // laid out as its kind in its header version
    std::uint32_t kind = 0;
    int parent = -1;
    std::vector<std::size_t> children;  // indices into GaugeRecords::elements, in list order
    int failureList = -1;               // index into GaugeRecords::failureLists; -1 for none
    std::vector<RecordView> scale;      // a needle's points
};

struct FailureList {
    std::uint32_t address = 0;
    std::vector<RecordView> records;  // the end record included
};

struct MouseArea {
    RecordView record;
    std::uint32_t kind = 0;
    std::int64_t originX = 0, originY = 0;  // the enclosing parent's box, in gauge pixels (nesting can add up past 32 bits)
};

struct GaugeRecords {
    std::optional<RecordView> linkage, importTable, header;
    std::uint32_t headerVersion = 0;
    std::string name;
    std::vector<ElementNode> elements;  // root first, depth first
    std::vector<FailureList> failureLists;
    std::vector<MouseArea> mouseRects;  // the header's list (version 800), its end included
    std::vector<Finding> findings;

    const Finding* firstError() const;  // nullptr when the records read cleanly
};

GaugeRecords readGaugeRecords(const ModuleView& module);

// A mouse list at an address, as the host walks it; what is wrong goes to `findings`.
std::vector<MouseArea> readMouseList(const ModuleView& module, std::uint32_t address, std::vector<Finding>& findings);

}  // namespace host
