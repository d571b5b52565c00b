// The records a gauge module exports or points to, as the host reads them from
// the file: each record's size and its named fields with their offsets. Every
// byte a record does not name is a host word, 0 in the file.
//
// These tables describe the same layouts as frame/records.h without using it,
// so the reader builds on any machine (a 64-bit fuzzer among them); a test
// checks the two against each other.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace host {

enum class FieldType {
    U32,
    I32,
    F64,
    Code,   // address of a routine, callback or handler in the module's code
    Data,   // address of a record the host writes into (its host words): writable data
    Slots,  // address of element pointers the host only reads: the root slot, a children list
    Text,   // address of NUL-terminated text
};

struct Field {
    std::string_view name;
    std::uint32_t offset = 0;
    FieldType type = FieldType::U32;
    bool nullable = false;  // a pointer that may be 0

    bool isPointer() const { return type != FieldType::U32 && type != FieldType::I32 && type != FieldType::F64; }
    std::uint32_t size() const { return type == FieldType::F64 ? 8 : 4; }
};

struct RecordLayout {
    std::string_view name;  // as findings and descriptions name the record
    std::uint32_t size = 0;
    std::span<const Field> fields;

    const Field& field(std::string_view fieldName) const;  // throws std::logic_error for a name it lacks
};

extern const RecordLayout kLinkageLayout;
extern const RecordLayout kImportTableLayout;
extern const RecordLayout kGaugeHeader800Layout;
extern const RecordLayout kGaugeHeader610Layout;
extern const RecordLayout kFailureRecordLayout;
extern const RecordLayout kNonlinearityPointLayout;
extern const RecordLayout kModuleVarLayout;
extern const RecordLayout kMouseRectLayout;
extern const RecordLayout kTooltipRectLayout;  // a MouseRect of kind 4: text where a handler would be
extern const RecordLayout kPointerLayout;      // one pointer: the root slot and each entry of a children list

// Element records by kind, with the ElementHeader fields first.
extern const RecordLayout kStaticImageLayout;
extern const RecordLayout kStaticImage610Layout;
extern const RecordLayout kNeedleLayout;
extern const RecordLayout kIconLayout;
extern const RecordLayout kIcon610Layout;
extern const RecordLayout kMovingImageLayout;
extern const RecordLayout kMovingImage610Layout;
extern const RecordLayout kElementHeaderLayout;  // what every element starts with

// Element kinds, header versions and mouse-rect kinds as the records hold them.
enum : std::uint32_t { kKindStaticImage = 0, kKindNeedle = 1, kKindIcon = 4, kKindMovingImage = 5 };
enum : std::uint32_t { kVersion800 = 800, kVersion610 = 610 };
enum : std::uint32_t { kRectEnd = 0, kRectParent = 1, kRectChild = 2, kRectEndOfParent = 3, kRectTooltip = 4 };

// The layout of an element of this kind in this header version; nullptr for a
// kind the version does not have.
const RecordLayout* elementLayout(std::uint32_t kind, std::uint32_t headerVersion);

// "static", "needle", "icon", "moving"; "unknown" otherwise.
std::string_view elementKindName(std::uint32_t kind);

}  // namespace host
