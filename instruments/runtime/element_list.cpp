/*
 * Walks down first children to a given depth and sets or clears flag bits there, changing nothing
 * when the chain ends early.
 */
#include "instruments/runtime/element_list.h"

// Follows the first child only; later siblings are never visited.
ElementHeader* GAUGE_CALL elementAt(ElementHeader* element, std::uint32_t depth) {
    // Depth 0 yields the element itself; a null child list or null first entry ends the walk with
    // null.
    for (; element != nullptr && depth > 0; --depth)
        element = element->children != nullptr ? element->children[0] : nullptr;
    return element;
}

void GAUGE_CALL setElementFlags(ElementHeader* element, std::uint32_t depth, std::uint32_t bits) {
    if (ElementHeader* found = elementAt(element, depth)) found->imageFlags |= bits;
}

void GAUGE_CALL clearElementFlags(ElementHeader* element, std::uint32_t depth, std::uint32_t bits) {
    // Clears just the bits given: 0x83 with bits 0x80 leaves 0x03.
    if (ElementHeader* found = elementAt(element, depth)) found->imageFlags &= ~bits;
}
