// Finding an element by depth in a chained element tree, and changing its image
// flags at run time. Offered to gauge code; no shipped gauge calls them.
#pragma once

#include <cstdint>

#include "frame/records.h"

ElementHeader* GAUGE_CALL elementAt(ElementHeader* element, std::uint32_t depth);
void GAUGE_CALL setElementFlags(ElementHeader* element, std::uint32_t depth, std::uint32_t bits);
void GAUGE_CALL clearElementFlags(ElementHeader* element, std::uint32_t depth, std::uint32_t bits);
