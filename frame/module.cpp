/*
 * Defines the import table, entry routines that do nothing, and the callback that hands the host
 * an element's current value.
 */
#include "frame/module.h"

#include <cstddef>

extern "C" {
constinit ImportTable importTable{};

// Answers every notification with success; the module acquires nothing here.
int GAUGE_CALL libraryEntry(void*, std::uint32_t, void*) { return 1; }
}

void GAUGE_CALL moduleInit() {}
void GAUGE_CALL moduleDeinit() {}

double boundValue(const ElementHeader* element) {
    // 0x3c + 0x0c = 0x48 for icons, needles and a moving image's x variable, so one read serves
    // them without looking at kind.
    constexpr std::size_t kValue = offsetof(IconElement, variable) + offsetof(ModuleVar, value);
    static_assert(offsetof(NeedleElement, variable) + offsetof(ModuleVar, value) == kValue);
    static_assert(offsetof(MovingImageElement, xVar) + offsetof(ModuleVar, value) == kValue);
    return *reinterpret_cast<const double*>(reinterpret_cast<const std::byte*>(element) + kValue);
}

double GAUGE_CALL BoundValueCallback(ElementHeader* element) { return boundValue(element); }
