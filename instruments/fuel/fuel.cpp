// The fuel quantity dial: a plate and one needle showing the quotient of two
// free-standing variables, which the host refreshes at service code 6. No
// clickable area, no sound library. Built once per member; GAUGE_NAME picks
// the row.
#include <array>
#include <iterator>

#include "frame/member.h"
#include "instruments/fuel/fuel_members.h"
#include "instruments/runtime/gauge_callbacks.h"

namespace {

constexpr const FuelMember& member = memberNamed<kFuelGauges>(GAUGE_NAME);

constexpr std::size_t kVariableCount = member.variables.size();
using Variables = std::array<ModuleVar, kVariableCount>;

consteval Variables variablesOf(std::span<const std::uint32_t> tokens) {
    Variables variables{};
    for (std::size_t i = 0; i < kVariableCount; ++i) variables[i].token = tokens[i];
    return variables;
}

consteval std::size_t variableIndex(std::uint32_t token) {
    std::size_t i = 0;
    while (i < kVariableCount && member.variables[i] != token) ++i;
    return i;
}
constexpr std::size_t kNumerator = variableIndex(member.numerator);
constexpr std::size_t kDenominator = variableIndex(member.denominator);
static_assert(kNumerator < kVariableCount && kDenominator < kVariableCount);

extern GaugeModule<Variables> gauge;

double GAUGE_CALL FuelRatioCallback(ElementHeader*) {
    const double denominator = gauge.extra[kDenominator].value;
    // Before the first refresh, or with a zero denominator, rest on EMPTY rather than divide by zero.
    if (denominator == 0) return 0.0;
    return gauge.extra[kNumerator].value / denominator;
}

constinit NonlinearityPoint scale[] = {
    {.px = 71, .py = 105, .value = 0.0},   // EMPTY
    {.px = 228, .py = 104, .value = 1.0},  // FULL
};

extern NeedleElement needle;
constinit NeedleElement needle{
    .header = {.kind = kNeedle, .bitmapId = 0x1100, .posX = 147, .posY = 193, .pivotX = 10, .pivotY = 12,
               .gauge = &gauge.header, .failures = noFailures<needle>, .imageFlags = 0x83},
    .scale = scale,
    .scaleCount = std::size(scale),
    .updateCallback = FuelRatioCallback};

constinit StaticImageElement plate{.header = {.kind = kStaticImage, .bitmapId = member.plateBitmapId,
                                              .gauge = &gauge.header, .children = childList<needle>,
                                              .failures = noFailures<plate>, .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

constinit GaugeModule<Variables> gauge{.header = {.name = member.name,
                                                  .rootSlot = &rootSlot<plate>,
                                                  .mouseRects = mouseRects,
                                                  .gaugeCallback = RefreshCallback<gauge>},
                                       .extra = variablesOf(member.variables)};
static_assert(offsetof(GaugeModule<Variables>, extra) == 0xc8);

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
