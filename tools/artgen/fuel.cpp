#include "families.hpp"
void drawFuelGauges(const Output&) {}
