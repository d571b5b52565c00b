// What every gauge module carries around its records: the exported import
// table, the entry routines, and helpers that lay out records the way the host
// reads them. Plug-in code only.
#pragma once

#include <cstdint>

#include "frame/records.h"
#include "frame/services.h"

extern "C" {
extern ImportTable importTable;  // exported as "ImportTable"
int GAUGE_CALL libraryEntry(void* instance, std::uint32_t reason, void* reserved);
}

void GAUGE_CALL moduleInit();
void GAUGE_CALL moduleDeinit();

// Read afresh at every call: the host owns this word.
inline PanelServices* services() { return importTable.services; }

// The element's own variable, as every version-800 callback reads it (+0x48).
double GAUGE_CALL BoundValueCallback(ElementHeader* element);
double boundValue(const ElementHeader* element);

// Sets the once-only flag on the first arrival of service code 10; true then.
inline bool markFirstDraw(std::uint32_t& firstDrawFlag) {
    if (firstDrawFlag != 0) return false;
    firstDrawFlag = 1;
    return true;
}

// A version-800 module keeps its header, the once-only flag (+0xc4) and its
// free-standing variables or tooltip block (+0xc8) together, so those offsets
// hold by construction.
struct NoExtra {};
template <typename Extra = NoExtra>
struct GaugeModule {
    GaugeHeader header{};
    std::uint32_t firstDrawFlag{};
    [[no_unique_address]] Extra extra{};
};
static_assert(offsetof(GaugeModule<>, firstDrawFlag) == 0xc4);
static_assert(offsetof(GaugeModule<ModuleVar[3]>, extra) == 0xc8);

using TooltipBlock = std::uint8_t[24];

constexpr Linkage linkageOf(GaugeHeader& header) {
    return {.id = kLinkageId,
            .moduleInit = moduleInit,
            .moduleDeinit = moduleDeinit,
            .version = kLinkageVersion800,
            .gaugeHeaders = {&header, nullptr}};
}

constexpr Linkage linkageOf(GaugeHeader610& header) {
    return {.id = kLinkageId,
            .moduleInit = moduleInit,
            .moduleDeinit = moduleDeinit,
            .version = kLinkageVersion610,
            .gaugeHeaders = {&header, nullptr}};
}

// Per-element companions, one object per element they are instantiated for.
template <auto& element>
inline constinit ElementHeader* rootSlot = &element.header;

template <auto&... elements>
inline constinit ElementHeader* childList[] = {&elements.header..., nullptr};

template <auto& element>
inline constinit FailureRecord noFailures[1]{};  // just the end record

// Mouse-rect list entries.
constexpr std::uint32_t kClickable = 0x20000000;

constexpr MouseRect parentRect(std::int32_t x = 0, std::int32_t y = 0, std::int32_t w = 0, std::int32_t h = 0) {
    return {.rectKind = kParent, .rectX = x, .rectY = y, .rectWidth = w, .rectHeight = h, .handler = nullptr};
}
constexpr MouseRect childRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t cursor,
                              MouseHandler handler, std::uint32_t flags = kClickable) {
    return {.rectKind = kChild, .rectX = x, .rectY = y, .rectWidth = w, .rectHeight = h, .cursor = cursor,
            .mouseFlags = flags, .handler = handler};
}
constexpr MouseRect tooltipRect(const char* text, TooltipBlock& block) {
    return {.rectKind = kTooltip, .tooltipText = text, .handlerData = &block};
}
constexpr MouseRect endOfParent() { return {.rectKind = kEndOfParent, .handler = nullptr}; }
constexpr MouseRect endOfList() { return {.rectKind = kEndOfList, .handler = nullptr}; }
