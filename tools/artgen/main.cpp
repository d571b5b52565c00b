/*
 * Runs the design families one after another against one output directory, and turns the first
 * exception into a message on stderr and exit status 1.
 */
#include <cstdio>
#include <exception>

#include "families.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    try {
        // Built inside the try, so a failure to set up the output is reported like a drawing
        // error.
        const Output out{argv[1]};
        drawFirstGenerationSwitches(out);
        drawRadios(out);
        drawGearIndicator(out);
        drawEngineDials(out);
        drawFuelGauges(out);
        drawCowlFlapSwitch(out);
        drawLeverSwitches(out);
        drawBoomWarning(out);
        drawDeicePanel(out);
        drawAirspeedIndicator(out);
        drawFlapsGauge(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
