/*
 * Describes fixed-layout 32-bit binary records as tables of field name, byte offset and type, so
 * that they can be read by name instead of through C structs. Field lists shared by several
 * records are written once and extended with join, and each RecordLayout pairs a list with a label
 * and the record's size in bytes. For gauge elements, elementLayout picks the layout from the
 * element kind and header version, and field then finds an entry in it by name. Offsets that no
 * table lists are simply unreachable by name, though the record size still covers them.
 */
#include "host/reader/record_layouts.h"

#include <array>
#include <stdexcept>
#include <string>

namespace host {
namespace {

using enum FieldType;

// Appends second after first at compile time, keeping both orders. Offsets are copied unchanged,
// so those in second must count from the start of the whole record, not from the end of first. For
// kHeader800, N is 11 and M is 2, so mouseRects lands at index 11 with its offset still 0x50.
template <std::size_t N, std::size_t M>
constexpr std::array<Field, N + M> join(const std::array<Field, N>& first, const std::array<Field, M>& second) {
    std::array<Field, N + M> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = first[i];
    for (std::size_t i = 0; i < M; ++i) out[N + i] = second[i];
    return out;
}

// The brackets are part of the name, not an index: a lookup must pass the exact text
// "gaugeHeaders[1]". Bytes 0x0c to 0x13 are not described.
constexpr std::array kLinkage{
    Field{"id", 0x00, U32},
    Field{"moduleInit", 0x04, Code, true},
    Field{"moduleDeinit", 0x08, Code, true},
    Field{"version", 0x14, U32},
    Field{"gaugeHeaders[0]", 0x18, Data},
    Field{"gaugeHeaders[1]", 0x1c, Data, true},
};

constexpr std::array kImportTable{
    Field{"tableId", 0x00, U32},
    Field{"services", 0x04, U32},  // the host's to write
    Field{"endId", 0x08, U32},
    Field{"endPointer", 0x0c, U32},
};

// Serves alone as the field list of the 610 header and as the front of the 800 one, so a change
// here affects both.
constexpr std::array kHeaderStart{
    Field{"version", 0x00, U32},
    Field{"name", 0x04, Text},
    Field{"rootSlot", 0x08, Slots},
    Field{"queryRoutine", 0x0c, Code, true},
    Field{"installRoutine", 0x10, Code, true},
    Field{"initializeRoutine", 0x14, Code, true},
    Field{"updateRoutine", 0x18, Code, true},
    Field{"generateRoutine", 0x1c, Code, true},
    Field{"drawRoutine", 0x20, Code, true},
    Field{"killRoutine", 0x24, Code, true},
    Field{"nominalSize", 0x2c, U32},
};
// These two offsets also fall inside the 0x58 bytes of the 610 header, but that layout does not
// list them, so asking it for mouseRects throws.
constexpr auto kHeader800 = join(kHeaderStart, std::array{
                                                   Field{"mouseRects", 0x50, Data, true},
                                                   Field{"gaugeCallback", 0x54, Code, true},
                                               });

constexpr std::array kFailureRecord{
    Field{"failureKey", 0x00, U32},
    Field{"failureAction", 0x04, U32},
};

// The listed fields end at 0x10, while the record is 0x18 bytes long. Stepping through an array
// must use the record size, not the end of the last field.
constexpr std::array kNonlinearityPoint{
    Field{"px", 0x00, I32},
    Field{"py", 0x04, I32},
    Field{"value", 0x08, F64},
};

constexpr std::array kModuleVar{Field{"token", 0x00, U32}};

constexpr std::array kMouseRectStart{
    Field{"rectKind", 0x00, U32}, Field{"rectX", 0x04, I32},      Field{"rectY", 0x08, I32},
    Field{"rectWidth", 0x0c, I32}, Field{"rectHeight", 0x10, I32}, Field{"cursor", 0x14, I32},
    Field{"mouseFlags", 0x1c, U32},
};
constexpr auto kMouseRect = join(kMouseRectStart, std::array{
                                                      Field{"handler", 0x24, Code, true},
                                                      Field{"handlerData", 0x28, Data, true},
                                                  });
// Same size and offsets as kMouseRect, but the pointer at 0x24 is text here and code there. The
// two names differ as well, so looking up handler in this layout throws instead of returning text
// as a routine.
constexpr auto kTooltipRect = join(kMouseRectStart, std::array{
                                                        Field{"tooltipText", 0x24, Text},
                                                        Field{"handlerData", 0x28, Data, true},
                                                    });

constexpr std::array kPointer{Field{"pointer", 0x00, Data, true}};

// Every element layout starts with this list, so kind sits at offset 0 whatever the element is and
// can be read before the specific layout is known. Kind-specific fields begin at 0x3c, the size
// given to kElementHeaderLayout.
constexpr std::array kElementHeader{
    Field{"kind", 0x00, U32},
    Field{"bitmapId", 0x04, U32},
    Field{"posX", 0x08, I32},
    Field{"posY", 0x0c, I32},
    Field{"pivotX", 0x18, I32},
    Field{"pivotY", 0x1c, I32},
    Field{"gauge", 0x20, Data},
    Field{"children", 0x28, Slots, true},
    Field{"failures", 0x2c, Data, true},
    Field{"imageFlags", 0x30, U32},
};

constexpr auto kNeedle = join(kElementHeader, std::array{
                                                  Field{"variable.token", 0x3c, U32},
                                                  Field{"scale", 0x70, Data, true},
                                                  Field{"scaleCount", 0x74, U32},
                                                  Field{"updateCallback", 0xe0, Code, true},
                                              });
constexpr auto kIcon = join(kElementHeader, std::array{
                                                Field{"variable.token", 0x3c, U32},
                                                Field{"iconMode", 0x5c, U32},
                                                Field{"frameCount", 0x70, U32},
                                                Field{"updateCallback", 0x84, Code, true},
                                            });
// Uses the same field names as kIcon, so callers can look them up without regard to version. Only
// updateCallback moves, from 0x84 to 0x58.
constexpr auto kIcon610 = join(kElementHeader, std::array{
                                                   Field{"variable.token", 0x3c, U32},
                                                   Field{"updateCallback", 0x58, Code, true},
                                                   Field{"iconMode", 0x5c, U32},
                                                   Field{"frameCount", 0x70, U32},
                                               });
// xMin and xMax are doubles at 0x5c and 0x64, which are not multiples of 8. A plain struct with
// 8-byte double alignment would put them elsewhere.
constexpr auto kMovingImage = join(kElementHeader, std::array{
                                                       Field{"xVar.token", 0x3c, U32},
                                                       Field{"xMin", 0x5c, F64},
                                                       Field{"xMax", 0x64, F64},
                                                       Field{"yVar.token", 0x70, U32},
                                                       Field{"yMin", 0x90, F64},
                                                       Field{"yMax", 0x98, F64},
                                                       Field{"xCallback", 0xf4, Code, true},
                                                       Field{"yCallback", 0xf8, Code, true},
                                                   });
// The value ranges and tokens stay where kMovingImage has them. The callbacks differ: each sits
// just before its own axis's minimum, at 0x58 and 0x8c, instead of side by side at 0xf4 and 0xf8.
constexpr auto kMovingImage610 = join(kElementHeader, std::array{
                                                          Field{"xVar.token", 0x3c, U32},
                                                          Field{"xCallback", 0x58, Code, true},
                                                          Field{"xMin", 0x5c, F64},
                                                          Field{"xMax", 0x64, F64},
                                                          Field{"yVar.token", 0x70, U32},
                                                          Field{"yCallback", 0x8c, Code, true},
                                                          Field{"yMin", 0x90, F64},
                                                          Field{"yMax", 0x98, F64},
                                                      });

}  // namespace

// Linear search by exact name that returns the first match. A missing name throws logic_error,
// because it means the caller asked the wrong layout, not that the data is bad.
const Field& RecordLayout::field(std::string_view fieldName) const {
    for (const Field& f : fields)
        if (f.name == fieldName) return f;
    throw std::logic_error(std::string(name) + " has no field " + std::string(fieldName));
}

const RecordLayout kLinkageLayout{"Linkage", 0x20, kLinkage};
const RecordLayout kImportTableLayout{"ImportTable", 0x10, kImportTable};
const RecordLayout kGaugeHeader800Layout{"gauge header", 0xc4, kHeader800};
const RecordLayout kGaugeHeader610Layout{"gauge header", 0x58, kHeaderStart};
const RecordLayout kFailureRecordLayout{"failure record", 0x0c, kFailureRecord};
const RecordLayout kNonlinearityPointLayout{"scale point", 0x18, kNonlinearityPoint};
const RecordLayout kModuleVarLayout{"variable", 0x1c, kModuleVar};
const RecordLayout kMouseRectLayout{"mouse rect", 0x2c, kMouseRect};
const RecordLayout kTooltipRectLayout{"mouse rect", 0x2c, kTooltipRect};
const RecordLayout kPointerLayout{"pointer", 0x04, kPointer};

const RecordLayout kElementHeaderLayout{"element", 0x3c, kElementHeader};
// The two static image layouts add no fields to the common header and differ only in size, 0x60
// against 0x50.
const RecordLayout kStaticImageLayout{"static image", 0x60, kElementHeader};
const RecordLayout kStaticImage610Layout{"static image", 0x50, kElementHeader};
const RecordLayout kNeedleLayout{"needle", 0xec, kNeedle};
const RecordLayout kIconLayout{"icon", 0x8c, kIcon};
const RecordLayout kIcon610Layout{"icon", 0x88, kIcon610};
const RecordLayout kMovingImageLayout{"moving image", 0x10c, kMovingImage};
const RecordLayout kMovingImage610Layout{"moving image", 0xf8, kMovingImage610};

// Every version other than kVersion800 gets the 610 layouts. The result is nullptr for an unknown
// kind and also for a needle outside version 800, so callers must check it before use.
const RecordLayout* elementLayout(std::uint32_t kind, std::uint32_t headerVersion) {
    const bool v800 = headerVersion == kVersion800;
    switch (kind) {
        case kKindStaticImage: return v800 ? &kStaticImageLayout : &kStaticImage610Layout;
        case kKindNeedle: return v800 ? &kNeedleLayout : nullptr;
        case kKindIcon: return v800 ? &kIconLayout : &kIcon610Layout;
        case kKindMovingImage: return v800 ? &kMovingImageLayout : &kMovingImage610Layout;
        default: return nullptr;
    }
}

// Ignores the version, so a needle is still named when elementLayout has no layout for it. The
// views point at string literals and stay valid for the whole run.
std::string_view elementKindName(std::uint32_t kind) {
    switch (kind) {
        case kKindStaticImage: return "static";
        case kKindNeedle: return "needle";
        case kKindIcon: return "icon";
        case kKindMovingImage: return "moving";
        default: return "unknown";
    }
}

}  // namespace host
