#include "families.hpp"
void drawRadios(const Output&) {}
