// DME: three drums show a distance to a tenth, from the radio 1 or radio 2
// distance as the selector lever chooses, or zeros while the power lever is
// off. Both levers are state of the module; nothing is sent to the host.
#include "frame/convert.h"
#include "radios/frame/radio_callbacks.h"
#include "radios/frame/radio_records.h"
#include "radios/frame/radio_routines.h"

namespace {

// Variable 1 is bound on every element and never read.
enum Token : std::uint32_t { kUnbound = 0, kBound = 1, kRadio1Distance = 31, kRadio2Distance = 35 };
constexpr std::uint32_t kStaticFlags = 0x1, kElementFlags = 0x3;

// A free-standing variable as the DME lays them out: 32 bytes apart.
struct DistanceVariable {
    ModuleVar variable{};
    std::uint32_t zero{};
};
static_assert(sizeof(DistanceVariable) == 32);

// The header and its two distances together, so where they lie holds by
// construction.
struct DmeModule {
    GaugeHeader610 header{};
    DistanceVariable radio1{};
    DistanceVariable radio2{};
};

extern DmeModule dme;

// 0 selects radio 1 (lever up), 1 radio 2 (lever down); power 0 is off.
constinit std::int32_t selectorFlag = 0, powerFlag = 0;

void bindDistances() {
    services()->variableInitialize(&dme.radio1.variable);
    services()->variableInitialize(&dme.radio2.variable);
}

void refreshDistances() {
    services()->variableRefresh(&dme.radio1.variable);
    services()->variableRefresh(&dme.radio2.variable);
}

enum class Place { Tens, Units, Tenths };

// The selected distance in tenths, truncated; negative distances read 0, and
// so do NaN and distances past 32 bits, which convert as on x86 (INT32_MIN).
// The tens are not limited to 9.
template <Place place>
double GAUGE_CALL DistanceDigitCallback(ModuleVar*) {
    const double distance = selectorFlag == 0 ? dme.radio1.variable.value : dme.radio2.variable.value;
    std::int32_t n = truncateToInt32(10 * distance);
    if (n < 0) n = 0;
    const std::int32_t tens = n / 100;
    const std::int32_t units = (n - 100 * tens) / 10;
    const std::int32_t tenths = n - 100 * tens - 10 * units;
    if (powerFlag == 0) return 0;
    if constexpr (place == Place::Tens) return tens;
    if constexpr (place == Place::Units) return units;
    if constexpr (place == Place::Tenths) return tenths;
}

constexpr StripAxis kFixed{kUnbound, ConstantCallback<1.0>, 0.0};

// Strip, posX, posY, x axis (token, callback, max), y axis (token, callback, max).
constinit MovingImageElement610 tensDrum =
    radioStrip(dme.header, kElementFlags, 1005, 112, 14, kFixed, {kBound, DistanceDigitCallback<Place::Tens>, 9.0});
constinit MovingImageElement610 unitsDrum =
    radioStrip(dme.header, kElementFlags, 1005, 139, 14, kFixed, {kBound, DistanceDigitCallback<Place::Units>, 9.0});
constinit MovingImageElement610 tenthsDrum =
    radioStrip(dme.header, kElementFlags, 1005, 183, 14, kFixed, {kBound, DistanceDigitCallback<Place::Tenths>, 9.0});
// Selector pictures: 3000 up, 3003 down. Power pictures: 2000 down, 2003 up.
constinit IconElement610 selectorLever =
    radioIcon(dme.header, kElementFlags, 3000, 192, 100, kBound, FlagCallback<selectorFlag>);
constinit IconElement610 powerLever =
    radioIcon(dme.header, kElementFlags, 2000, 51, 100, kBound, FlagCallback<powerFlag>);

constinit StaticImageElement610 background =
    radioStatic(dme.header, kStaticFlags, 1000, 0, 0,
                childList<tensDrum, unitsDrum, tenthsDrum, selectorLever, powerLever>);

constinit MouseRect mouseRects[] = {
    parentRect(),
    parentRect(178, 94, 46, 46),
    childRect(0, 0, 46, 46, kLeverCursor, FlagToggleHandler<selectorFlag>),
    endOfParent(),
    parentRect(41, 94, 46, 46),
    childRect(0, 0, 46, 46, kLeverCursor, FlagToggleHandler<powerFlag>),
    endOfParent(),
    endOfParent(),
    endOfList(),
};

constinit DmeModule dme{
    .header = {.name = "oskdme",
               .rootSlot = radioRootSlot<background>,
               .routines = radioRoutines<dme.header, mouseRects, bindDistances, refreshDistances>()},
    .radio1 = {.variable = {.token = kRadio1Distance}},
    .radio2 = {.variable = {.token = kRadio2Distance}},
};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(dme.header);
}
