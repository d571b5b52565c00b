// The records a gauge module exports to the panel host or points to from them.
// Plug-ins and host share these definitions; offsets are the host's binary
// interface, so every size and offset is checked below on both compilers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/abi.h"

#pragma pack(push, 4)  // doubles sit on 4-byte boundaries, as the host lays them out

struct ElementHeader;
struct ModuleVar;
struct MouseRect;

// Version 800 element callbacks take the element; version 610 ones the ModuleVar
// that the callback field follows.
using ElementCallback = double(GAUGE_CALL*)(ElementHeader* element);
using ElementCallback610 = double(GAUGE_CALL*)(ModuleVar* variable);
using MouseHandler = std::int32_t(GAUGE_CALL*)(MouseRect* rect, std::uint32_t mouseFlags);

struct GaugeHeader;
using GaugeCallback = void(GAUGE_CALL*)(GaugeHeader* header, std::uint32_t serviceCode, std::uint32_t unused);
using GaugeRoutine = std::uint32_t(GAUGE_CALL*)();
using GaugeRoutineWithArg = std::uint32_t(GAUGE_CALL*)(std::uint32_t hostValue);
using ModuleRoutine = void(GAUGE_CALL*)();

enum : std::uint32_t { kHeaderVersion800 = 800, kHeaderVersion610 = 610 };
// Not interchangeable with the header versions: 800 there is decimal, 0x800 here is hexadecimal
// (2048), and a 610 header goes with linkage version 0.
enum : std::uint32_t { kLinkageId = 0x13, kLinkageVersion800 = 0x800, kLinkageVersion610 = 0 };
enum : std::uint32_t { kServiceTableId = 15 };
// Values for nominalSize, which are not the sizes of these structs: GaugeHeader takes 0xc4 = 196
// bytes but stores 100, GaugeHeader610 takes 0x58 = 88 but stores 371.
enum : std::uint32_t { kNominalSize800 = 100, kNominalSize610 = 371 };

struct Linkage {
    std::uint32_t id{};
    ModuleRoutine moduleInit{};
    ModuleRoutine moduleDeinit{};
    std::uint32_t hostWords[2]{};
    std::uint32_t version{};
    void* gaugeHeaders[2]{};  // the module's one header, then null
};

struct PanelServices;

struct ImportTable {
    std::uint32_t tableId{kServiceTableId};
    // Null until it is filled in, so no routine that goes through services() can run before then.
    PanelServices* services{};  // written by the host
    std::uint32_t endId{};
    void* endPointer{};
};

// The seven routine slots, in step order: query, install, initialize, update,
// generate, draw, kill. Install and generate take the host's 32-bit value.
struct GaugeRoutines {
    // forwardingRoutines fills these slots by position, and five of them share one type, so
    // swapping two of those would still compile and run the wrong step.
    GaugeRoutine queryRoutine{};
    // Under stdcall the called function removes its arguments, so a routine without the parameter
    // in this slot would leave the stack unbalanced.
    GaugeRoutineWithArg installRoutine{};
    GaugeRoutine initializeRoutine{};
    GaugeRoutine updateRoutine{};
    GaugeRoutineWithArg generateRoutine{};
    GaugeRoutine drawRoutine{};
    GaugeRoutine killRoutine{};
};

// GaugeModule places its once-only flag straight after this record, at 0xc4, so a change in size
// here moves that flag and what follows it.
struct GaugeHeader {
    std::uint32_t version{kHeaderVersion800};
    const char* name{};
    // Points to a slot holding the root, not to the root itself; the forwarding routines
    // dereference it on each call, so a changed slot takes effect at the next step.
    ElementHeader** rootSlot{};
    GaugeRoutines routines{};
    std::uint32_t hostWord28{};
    std::uint32_t nominalSize{kNominalSize800};
    std::uint32_t hostWords30[8]{};
    MouseRect* mouseRects{};
    GaugeCallback gaugeCallback{};
    std::uint32_t hostWords58[27]{};
};

// Matches GaugeHeader up to nominalSize at 0x2c, then has ten host words and no mouse list or
// gauge callback: 0x30 + 40 = 0x58 bytes.
struct GaugeHeader610 {
    std::uint32_t version{kHeaderVersion610};
    const char* name{};
    ElementHeader** rootSlot{};
    GaugeRoutines routines{};
    std::uint32_t hostWord28{};
    std::uint32_t nominalSize{kNominalSize610};
    std::uint32_t hostWords30[10]{};
};

// Stored in ElementHeader::kind and has to agree with the record around that header. Zero is
// kStaticImage, so an element whose kind is left unset counts as a static image.
enum ElementKind : std::uint32_t { kStaticImage = 0, kNeedle = 1, kIcon = 4, kMovingImage = 5 };

// Kept in arrays without a count. A default-made record has key 0 and so is itself an end record,
// which is how noFailures gets its single entry.
struct FailureRecord {
    std::uint32_t failureKey{};  // 0 ends the list
    std::uint32_t failureAction{};
    std::uint32_t hostWord{};
};

// First member of each element record, so a pointer to it is also a pointer to the whole element.
// boundValue depends on this when it adds an offset beyond the header's 0x3c bytes.
struct ElementHeader {
    std::uint32_t kind{};
    std::uint32_t bitmapId{};
    std::int32_t posX{};
    std::int32_t posY{};
    std::uint32_t hostWords10[2]{};
    std::int32_t pivotX{};
    std::int32_t pivotY{};
    void* gauge{};  // GaugeHeader or GaugeHeader610
    std::uint32_t hostWord24{};
    ElementHeader** children{};  // null, or a null-terminated array
    FailureRecord* failures{};
    std::uint32_t imageFlags{};
    std::uint32_t hostWords34[2]{};
};

// Four-byte packing puts value at 0x0c, right after three words; natural 8-byte alignment would
// move it to 0x10 and break the offsets derived from it.
struct ModuleVar {
    std::uint32_t token{};
    std::uint32_t hostWords04[2]{};
    double value{};  // packed-decimal radio variables use the first 4 bytes as a u32
    std::uint32_t hostWords14[2]{};
};

struct NonlinearityPoint {
    std::int32_t px{};
    std::int32_t py{};
    double value{};
    double hostValue{};
};

struct StaticImageElement {
    ElementHeader header{};
    std::uint32_t hostImage{};
    std::uint32_t hostWords40[8]{};
};

struct StaticImageElement610 {
    ElementHeader header{};
    std::uint32_t hostImage{};  // filled by the host at install
    std::uint32_t hostWords40[4]{};
};

struct IconElement {
    ElementHeader header{};
    ModuleVar variable{};
    std::uint32_t hostWord58{};
    // Starts at 3 here but at 0 in IconElement610, so an initialiser that leaves it out gives
    // different modes in the two versions.
    std::uint32_t iconMode{3};
    std::uint32_t hostWords60[4]{};
    // Frames are consecutive bitmaps from bitmapId: with bitmapId 16 and a count of 4 the bitmap
    // check looks for 16 to 19. It treats a count of 0 as 1.
    std::uint32_t frameCount{};
    std::uint32_t hostWords74[4]{};
    ElementCallback updateCallback{};
    std::uint32_t hostWord88{};
};

struct IconElement610 {
    ElementHeader header{};
    ModuleVar variable{};
    ElementCallback610 updateCallback{};
    std::uint32_t iconMode{};
    std::uint32_t hostWords60[4]{};
    // Frames lie 3 ids apart in version 610: bitmapId 16 with a count of 4 means bitmaps 16, 19,
    // 22 and 25.
    std::uint32_t frameCount{};
    std::uint32_t hostWords74[5]{};
};

struct NeedleElement {
    ElementHeader header{};
    ModuleVar variable{};
    std::uint32_t hostWords58[6]{};
    NonlinearityPoint* scale{};
    std::uint32_t scaleCount{};
    std::uint32_t hostWords78[26]{};
    ElementCallback updateCallback{};
    std::uint32_t hostWordsE4[2]{};
};

// xVar sits where icons and needles have their variable, so BoundValueCallback can serve as
// xCallback. As yCallback it would still return the x value, because y's value is at 0x70 + 0x0c =
// 0x7c, not 0x48.
struct MovingImageElement {
    ElementHeader header{};
    ModuleVar xVar{};
    std::uint32_t hostWord58{};
    double xMin{};
    double xMax{};
    std::uint32_t hostWord6C{};
    ModuleVar yVar{};
    std::uint32_t hostWord8C{};
    double yMin{};
    double yMax{};
    std::uint32_t hostWordsA0[21]{};
    ElementCallback xCallback{};
    ElementCallback yCallback{};
    std::uint32_t hostWordsFC[4]{};
};

// Each callback follows its own variable (0x3c + 0x1c = 0x58, 0x70 + 0x1c = 0x8c) and receives
// that variable, so one function can serve both axes.
struct MovingImageElement610 {
    ElementHeader header{};
    ModuleVar xVar{};
    ElementCallback610 xCallback{};
    double xMin{};
    double xMax{};
    std::uint32_t hostWord6C{};
    ModuleVar yVar{};
    ElementCallback610 yCallback{};
    double yMin{};
    double yMax{};
    std::uint32_t hostWordsA0[22]{};
};

// A list nests by markers: kParent opens a group, kEndOfParent closes it, and kEndOfList ends the
// whole list. As that last is 0, a default-made MouseRect ends the list.
enum MouseRectKind : std::uint32_t { kEndOfList = 0, kParent = 1, kChild = 2, kEndOfParent = 3, kTooltip = 4 };

struct MouseRect {
    std::uint32_t rectKind{};
    std::int32_t rectX{};
    std::int32_t rectY{};
    std::int32_t rectWidth{};
    std::int32_t rectHeight{};
    std::int32_t cursor{-1};
    std::uint32_t hostWord18{};
    std::uint32_t mouseFlags{};
    std::uint32_t hostWord20{};
    // rectKind tells which member is meant. Both are 4-byte pointers at 0x24, so reading the wrong
    // one would take a text address for code or the reverse.
    union {
        MouseHandler handler{};   // children
        const char* tooltipText;  // tooltip entries
    };
    void* handlerData{};
};

#pragma pack(pop)

// The layout the host reads.
static_assert(sizeof(void*) == 4, "gauge records are 32-bit");
static_assert(sizeof(Linkage) == 32);
static_assert(offsetof(Linkage, moduleInit) == 0x04 && offsetof(Linkage, moduleDeinit) == 0x08);
static_assert(offsetof(Linkage, version) == 0x14 && offsetof(Linkage, gaugeHeaders) == 0x18);
static_assert(sizeof(ImportTable) == 16 && offsetof(ImportTable, services) == 0x04 && offsetof(ImportTable, endId) == 0x08);

static_assert(sizeof(GaugeHeader) == 0xc4);
static_assert(offsetof(GaugeHeader, name) == 0x04 && offsetof(GaugeHeader, rootSlot) == 0x08);
// The slots lie in a nested struct, so each offset is a sum: routines at 0x0c plus 6 slots of 4
// bytes gives 0x24 for kill.
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, queryRoutine) == 0x0c);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, installRoutine) == 0x10);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, initializeRoutine) == 0x14);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, updateRoutine) == 0x18);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, generateRoutine) == 0x1c);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, drawRoutine) == 0x20);
static_assert(offsetof(GaugeHeader, routines) + offsetof(GaugeRoutines, killRoutine) == 0x24);
static_assert(offsetof(GaugeHeader, nominalSize) == 0x2c && offsetof(GaugeHeader, mouseRects) == 0x50);
static_assert(offsetof(GaugeHeader, gaugeCallback) == 0x54);
static_assert(sizeof(GaugeHeader610) == 0x58 && offsetof(GaugeHeader610, nominalSize) == 0x2c);
static_assert(offsetof(GaugeHeader610, rootSlot) == 0x08 && offsetof(GaugeHeader610, routines) == 0x0c);

static_assert(sizeof(ElementHeader) == 0x3c);
static_assert(offsetof(ElementHeader, bitmapId) == 0x04 && offsetof(ElementHeader, posX) == 0x08);
static_assert(offsetof(ElementHeader, posY) == 0x0c && offsetof(ElementHeader, pivotX) == 0x18);
static_assert(offsetof(ElementHeader, pivotY) == 0x1c && offsetof(ElementHeader, gauge) == 0x20);
static_assert(offsetof(ElementHeader, children) == 0x28 && offsetof(ElementHeader, failures) == 0x2c);
static_assert(offsetof(ElementHeader, imageFlags) == 0x30);

static_assert(sizeof(ModuleVar) == 0x1c && offsetof(ModuleVar, value) == 0x0c);
static_assert(sizeof(NonlinearityPoint) == 24 && offsetof(NonlinearityPoint, value) == 0x08);
static_assert(sizeof(FailureRecord) == 12);

static_assert(sizeof(StaticImageElement) == 0x60 && offsetof(StaticImageElement, hostImage) == 0x3c);
static_assert(sizeof(StaticImageElement610) == 0x50 && offsetof(StaticImageElement610, hostImage) == 0x3c);

static_assert(sizeof(IconElement) == 0x8c && offsetof(IconElement, variable) == 0x3c);
static_assert(offsetof(IconElement, variable) + offsetof(ModuleVar, value) == 0x48);
static_assert(offsetof(IconElement, iconMode) == 0x5c && offsetof(IconElement, frameCount) == 0x70);
static_assert(offsetof(IconElement, updateCallback) == 0x84);
static_assert(sizeof(IconElement610) == 0x88 && offsetof(IconElement610, variable) == 0x3c);
static_assert(offsetof(IconElement610, updateCallback) == 0x58 && offsetof(IconElement610, iconMode) == 0x5c);
static_assert(offsetof(IconElement610, frameCount) == 0x70);

static_assert(sizeof(NeedleElement) == 0xec && offsetof(NeedleElement, variable) == 0x3c);
static_assert(offsetof(NeedleElement, scale) == 0x70 && offsetof(NeedleElement, scaleCount) == 0x74);
static_assert(offsetof(NeedleElement, updateCallback) == 0xe0);

static_assert(sizeof(MovingImageElement) == 0x10c && offsetof(MovingImageElement, xVar) == 0x3c);
static_assert(offsetof(MovingImageElement, xMin) == 0x5c && offsetof(MovingImageElement, xMax) == 0x64);
static_assert(offsetof(MovingImageElement, yVar) == 0x70 && offsetof(MovingImageElement, yMin) == 0x90);
static_assert(offsetof(MovingImageElement, yVar) + offsetof(ModuleVar, value) == 0x7c);
static_assert(offsetof(MovingImageElement, yMax) == 0x98 && offsetof(MovingImageElement, xCallback) == 0xf4);
static_assert(offsetof(MovingImageElement, yCallback) == 0xf8);
static_assert(sizeof(MovingImageElement610) == 0xf8 && offsetof(MovingImageElement610, xCallback) == 0x58);
static_assert(offsetof(MovingImageElement610, xMin) == 0x5c && offsetof(MovingImageElement610, xMax) == 0x64);
static_assert(offsetof(MovingImageElement610, yVar) == 0x70 && offsetof(MovingImageElement610, yCallback) == 0x8c);
static_assert(offsetof(MovingImageElement610, yMin) == 0x90 && offsetof(MovingImageElement610, yMax) == 0x98);

static_assert(sizeof(MouseRect) == 0x2c && offsetof(MouseRect, rectX) == 0x04);
static_assert(offsetof(MouseRect, rectHeight) == 0x10 && offsetof(MouseRect, cursor) == 0x14);
static_assert(offsetof(MouseRect, mouseFlags) == 0x1c && offsetof(MouseRect, handler) == 0x24);
static_assert(offsetof(MouseRect, handlerData) == 0x28);
