#pragma once

#include "output.hpp"

// One entry per design family; each writes the bitmaps of all its deliverables.
void drawFirstGenerationSwitches(const Output& out);
void drawLeverSwitches(const Output& out);
void drawCowlFlapSwitch(const Output& out);
void drawDeicePanel(const Output& out);
void drawRadios(const Output& out);
void drawEngineDials(const Output& out);
void drawFuelGauges(const Output& out);
void drawGearIndicator(const Output& out);
void drawBoomWarning(const Output& out);
void drawAirspeedIndicator(const Output& out);
void drawFlapsGauge(const Output& out);
