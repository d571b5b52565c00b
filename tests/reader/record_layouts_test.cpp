// The reader's record layouts against frame/records.h, which the plug-ins are
// built from: each layout's size, and every field it names at the offset the
// plug-ins put it. Checking a file rests on these tables.
#include <cstddef>
#include <map>

#include <gtest/gtest.h>

#include "frame/records.h"
#include "host/reader/record_layouts.h"

namespace {

// One layout beside the size and offsets the compiler gives the record it describes. The layout is
// held by reference and the names are views, so both must outlive the case; the names here are
// string literals.
struct Case {
    const host::RecordLayout& layout;
    std::size_t size;
    std::map<std::string_view, std::size_t> offsets;  // every field the layout names
};

// Offsets count from the start of ElementHeader. They are compared as they stand with the header's
// own layout, and elementFields adds them unshifted to the other elements, which is right only
// while the header lies at offset 0 of each element record.
const std::map<std::string_view, std::size_t> kElementHeaderFields{
    {"kind", offsetof(ElementHeader, kind)},         {"bitmapId", offsetof(ElementHeader, bitmapId)},
    {"posX", offsetof(ElementHeader, posX)},         {"posY", offsetof(ElementHeader, posY)},
    {"pivotX", offsetof(ElementHeader, pivotX)},     {"pivotY", offsetof(ElementHeader, pivotY)},
    {"gauge", offsetof(ElementHeader, gauge)},       {"children", offsetof(ElementHeader, children)},
    {"failures", offsetof(ElementHeader, failures)}, {"imageFlags", offsetof(ElementHeader, imageFlags)},
};

// Takes the element's own fields by value and adds the header's to that copy. insert keeps an
// entry that is already there, so a name given in own would win over the header's. An empty own
// yields the header fields alone, which is what the static images expect.
std::map<std::string_view, std::size_t> elementFields(std::map<std::string_view, std::size_t> own) {
    own.insert(kElementHeaderFields.begin(), kElementHeaderFields.end());
    return own;
}

// The names are the same for both header versions but the offsets are taken from the Header given,
// so a field that moved between GaugeHeader and GaugeHeader610 is followed without a second list.
// A field that only one of them is expected to have must be added by the caller.
template <typename Header>
std::map<std::string_view, std::size_t> headerFields() {
    // The layouts name the routines as if they lay directly in the header, while the record nests
    // them in a GaugeRoutines. Each offset is therefore a sum: where the nested record starts,
    // plus the routine's place inside it.
    constexpr std::size_t routines = offsetof(Header, routines);
    return {{"version", offsetof(Header, version)},
            {"name", offsetof(Header, name)},
            {"rootSlot", offsetof(Header, rootSlot)},
            {"queryRoutine", routines + offsetof(GaugeRoutines, queryRoutine)},
            {"installRoutine", routines + offsetof(GaugeRoutines, installRoutine)},
            {"initializeRoutine", routines + offsetof(GaugeRoutines, initializeRoutine)},
            {"updateRoutine", routines + offsetof(GaugeRoutines, updateRoutine)},
            {"generateRoutine", routines + offsetof(GaugeRoutines, generateRoutine)},
            {"drawRoutine", routines + offsetof(GaugeRoutines, drawRoutine)},
            {"killRoutine", routines + offsetof(GaugeRoutines, killRoutine)},
            {"nominalSize", offsetof(Header, nominalSize)}};
}

// Both rectangle layouts describe the same MouseRect and differ only in what they call the pointer
// at handler's offset: "handler" for a mouse rectangle, "tooltipText" for a tooltip. The map keeps
// a view of pointerName, so the caller's text must outlive it.
std::map<std::string_view, std::size_t> mouseRectFields(std::string_view pointerName) {
    return {{"rectKind", offsetof(MouseRect, rectKind)},     {"rectX", offsetof(MouseRect, rectX)},
            {"rectY", offsetof(MouseRect, rectY)},           {"rectWidth", offsetof(MouseRect, rectWidth)},
            {"rectHeight", offsetof(MouseRect, rectHeight)}, {"cursor", offsetof(MouseRect, cursor)},
            {"mouseFlags", offsetof(MouseRect, mouseFlags)}, {pointerName, offsetof(MouseRect, handler)},
            {"handlerData", offsetof(MouseRect, handlerData)}};
}

TEST(RecordLayouts, MatchTheRecordsThePlugInsAreBuiltFrom) {
    // Starts from the fields shared with the 610 header and adds the two expected of GaugeHeader
    // alone.
    auto header800 = headerFields<GaugeHeader>();
    header800.insert({{"mouseRects", offsetof(GaugeHeader, mouseRects)},
                      {"gaugeCallback", offsetof(GaugeHeader, gaugeCallback)}});
    // Dotted names reach into a nested record and add up the same way as the routines:
    // "variable.token" is the offset of variable plus that of token within ModuleVar.
    // "gaugeHeaders[1]" lies 4 bytes after "gaugeHeaders[0]", the width of a pointer in a 32-bit
    // module. The 610 elements take their offsets from their own structs; the order of entries
    // here has no effect, since the maps are keyed by name.
    const Case cases[] = {
        {host::kLinkageLayout,
         sizeof(Linkage),
         {{"id", offsetof(Linkage, id)},
          {"moduleInit", offsetof(Linkage, moduleInit)},
          {"moduleDeinit", offsetof(Linkage, moduleDeinit)},
          {"version", offsetof(Linkage, version)},
          {"gaugeHeaders[0]", offsetof(Linkage, gaugeHeaders)},
          {"gaugeHeaders[1]", offsetof(Linkage, gaugeHeaders) + 4}}},
        {host::kImportTableLayout,
         sizeof(ImportTable),
         {{"tableId", offsetof(ImportTable, tableId)},
          {"services", offsetof(ImportTable, services)},
          {"endId", offsetof(ImportTable, endId)},
          {"endPointer", offsetof(ImportTable, endPointer)}}},
        {host::kGaugeHeader800Layout, sizeof(GaugeHeader), header800},
        {host::kGaugeHeader610Layout, sizeof(GaugeHeader610), headerFields<GaugeHeader610>()},
        {host::kFailureRecordLayout,
         sizeof(FailureRecord),
         {{"failureKey", offsetof(FailureRecord, failureKey)},
          {"failureAction", offsetof(FailureRecord, failureAction)}}},
        {host::kNonlinearityPointLayout,
         sizeof(NonlinearityPoint),
         {{"px", offsetof(NonlinearityPoint, px)},
          {"py", offsetof(NonlinearityPoint, py)},
          {"value", offsetof(NonlinearityPoint, value)}}},
        {host::kModuleVarLayout, sizeof(ModuleVar), {{"token", offsetof(ModuleVar, token)}}},
        {host::kMouseRectLayout, sizeof(MouseRect), mouseRectFields("handler")},
        {host::kTooltipRectLayout, sizeof(MouseRect), mouseRectFields("tooltipText")},
        {host::kPointerLayout, sizeof(ElementHeader*), {{"pointer", 0}}},
        {host::kElementHeaderLayout, sizeof(ElementHeader), kElementHeaderFields},
        {host::kStaticImageLayout, sizeof(StaticImageElement), elementFields({})},
        {host::kStaticImage610Layout, sizeof(StaticImageElement610), elementFields({})},
        {host::kNeedleLayout,
         sizeof(NeedleElement),
         elementFields({{"variable.token", offsetof(NeedleElement, variable) + offsetof(ModuleVar, token)},
                        {"scale", offsetof(NeedleElement, scale)},
                        {"scaleCount", offsetof(NeedleElement, scaleCount)},
                        {"updateCallback", offsetof(NeedleElement, updateCallback)}})},
        {host::kIconLayout,
         sizeof(IconElement),
         elementFields({{"variable.token", offsetof(IconElement, variable) + offsetof(ModuleVar, token)},
                        {"iconMode", offsetof(IconElement, iconMode)},
                        {"frameCount", offsetof(IconElement, frameCount)},
                        {"updateCallback", offsetof(IconElement, updateCallback)}})},
        {host::kIcon610Layout,
         sizeof(IconElement610),
         elementFields({{"variable.token", offsetof(IconElement610, variable) + offsetof(ModuleVar, token)},
                        {"updateCallback", offsetof(IconElement610, updateCallback)},
                        {"iconMode", offsetof(IconElement610, iconMode)},
                        {"frameCount", offsetof(IconElement610, frameCount)}})},
        {host::kMovingImageLayout,
         sizeof(MovingImageElement),
         elementFields({{"xVar.token", offsetof(MovingImageElement, xVar) + offsetof(ModuleVar, token)},
                        {"xMin", offsetof(MovingImageElement, xMin)},
                        {"xMax", offsetof(MovingImageElement, xMax)},
                        {"yVar.token", offsetof(MovingImageElement, yVar) + offsetof(ModuleVar, token)},
                        {"yMin", offsetof(MovingImageElement, yMin)},
                        {"yMax", offsetof(MovingImageElement, yMax)},
                        {"xCallback", offsetof(MovingImageElement, xCallback)},
                        {"yCallback", offsetof(MovingImageElement, yCallback)}})},
        {host::kMovingImage610Layout,
         sizeof(MovingImageElement610),
         elementFields({{"xVar.token", offsetof(MovingImageElement610, xVar) + offsetof(ModuleVar, token)},
                        {"xCallback", offsetof(MovingImageElement610, xCallback)},
                        {"xMin", offsetof(MovingImageElement610, xMin)},
                        {"xMax", offsetof(MovingImageElement610, xMax)},
                        {"yVar.token", offsetof(MovingImageElement610, yVar) + offsetof(ModuleVar, token)},
                        {"yCallback", offsetof(MovingImageElement610, yCallback)},
                        {"yMin", offsetof(MovingImageElement610, yMin)},
                        {"yMax", offsetof(MovingImageElement610, yMax)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        // The offsets cannot vouch for the size: a last field that no one names, or padding at the
        // end, changes sizeof and leaves the named offsets alone.
        EXPECT_EQ(c.layout.size, c.size);
        std::map<std::string_view, std::size_t> named;
        // A name listed twice in a layout would keep its last offset here.
        for (const host::Field& field : c.layout.fields) named[field.name] = field.offset;
        // Comparing whole maps fails in both directions: for a field that moved, for one the
        // layout names and the case lacks, and for one the case expects and the layout dropped. A
        // new record field must be added to both to be checked.
        EXPECT_EQ(named, c.offsets);
    }
}

}  // namespace
