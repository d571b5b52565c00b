#include "families.hpp"
void drawAirspeedIndicator(const Output&) {}
