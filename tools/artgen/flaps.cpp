#include "families.hpp"
void drawFlapsGauge(const Output&) {}
