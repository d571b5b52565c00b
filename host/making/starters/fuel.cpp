// The fuel starter: a plate and one needle that shows the ratio of two
// variables, as the fuel quantity dials do.
#include <cmath>

#include "host/making/starters/needle_dial.h"
#include "host/making/starters/placeholder_art.h"

namespace host::making::starters {
namespace {

// The plate's side in pixels; the hub does not sit at its middle.
constexpr int kFace = 240;

// Empty to full over the top, a third of a turn about a hub below the middle.
constexpr double kValues[] = {0, 0.25, 0.5, 0.75, 1};
// Negative angles lie above the hub, since y grows downward. The five points run from -150 to -150
// + 4 * 30 = -30 degrees: empty is at (33, 100), half at (120, 50) and full at (207, 100). As the
// values are ratios, the table holds for a tank of whatever capacity.
constexpr NeedleDial kFuelGeometry{.centreX = 120, .centreY = 150, .markRadius = 100, .firstAngle = -150, .step = 30,
                                   .values = kValues, .needleWidth = 110, .needleHeight = 14, .pivotX = 12,
                                   .pivotY = 7};

Image plate() {
    const NeedleDial& dial = kFuelGeometry;
    // The face is centred on the plate, not on the hub at y = 150; about the hub, a disc of radius
    // 116 would run off the bottom, at 266 of 240 rows.
    Image face = roundFace(kFace, kFace, kFace / 2, kFace / 2, 116);
    drawScaleMarks(face, dial, 88, 106);
    const std::vector<ScalePoint> points = scalePoints(dial);
    // Places a word on the line from the hub to a scale point, 68 pixels out and so inside the
    // marks, which begin at 88. For the first point that is (61, 116).
    const auto label = [&](const ScalePoint& point, std::string_view text) {
        const double angle = angleOf(dial, point);
        drawText(face, int(std::lround(dial.centreX + 68 * std::cos(angle))),
                 int(std::lround(dial.centreY + 68 * std::sin(angle))), text, 2, kMarking);
    };
    // front() and back() need at least one value in the table, and the words are right only while
    // the values rise from empty to full.
    label(points.front(), "empty");
    label(points.back(), "full");
    drawText(face, dial.centreX, dial.centreY + 34, "fuel", 2, kMetal);
    return face;
}

// The needle's stroke ends 4 pixels short of its picture's right edge, so it reaches 110 - 4 - 12
// = 94 pixels from the hub, in among the marks between 88 and 106.
std::vector<Bitmap> art() { return {{"0x100", plate()}, {"0x1100", needlePicture(kFuelGeometry)}}; }

// The Variable enum indexes gauge.extra, so its order must be that of the tokens in .extra:
// quantity first, then capacity. Swapped, 25 in a tank of 100 would give 4 instead of 0.25 and
// hold the needle at full. The array length in ModuleVar[2] stands in both the extern declaration
// and the definition, and a third variable changes both as well as the enum and the list.
constexpr std::string_view kSource = R"(// A quantity dial: a plate and one needle that shows the ratio of two
// variables, fuel in a tank over the tank's capacity, as the fuel quantity
// dials (PropOSKLeftFuel.gau) do. The two are free-standing variables, which
// the host refreshes before every update. No clickable area.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

// The variables, by token: fuel in the left tank and its capacity to start
// with (fuel.left and fuel.left.capacity in panelhost).
constexpr std::uint32_t kQuantity = 304, kCapacity = 292;
enum Variable : std::size_t { kQuantityVariable, kCapacityVariable };  // in the module's list below

extern GaugeModule<ModuleVar[2]> gauge;

double GAUGE_CALL RatioCallback(ElementHeader*) {
    const double capacity = gauge.extra[kCapacityVariable].value;
    // Before the first refresh, or with no capacity, rest on empty rather than divide by zero.
    if (capacity == 0) return 0.0;
    return gauge.extra[kQuantityVariable].value / capacity;
}

// Where the needle points for each ratio: at (px, py) on the plate, seen from
// its turning point (@CX@, @CY@). Between two points it turns in proportion,
// past the ends it stays at the end. Values rise down the table. The host
// keeps a word in each point: the table is the module's own, writable.
constinit NonlinearityPoint scale[] = {
@SCALE@};

extern NeedleElement needle;

// The needle picture (bitmap 0x1100) points right; (pivotX, pivotY) is the
// point of it that turns about (posX, posY) of the plate. The needle binds no
// variable of its own (token 0): its callback computes what it shows.
constinit NeedleElement needle{
    .header = {.kind = kNeedle, .bitmapId = 0x1100, .posX = @CX@, .posY = @CY@, .pivotX = @PX@, .pivotY = @PY@,
               .gauge = &gauge.header, .failures = noFailures<needle>, .imageFlags = 0x83},
    .scale = scale,
    .scaleCount = std::size(scale),
    .updateCallback = RatioCallback};

// The plate (bitmap 0x100) is the background; the gauge is its size.
constinit StaticImageElement plate{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                              .children = childList<needle>, .failures = noFailures<plate>,
                                              .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
// RefreshCallback refreshes the free-standing variables before every update.
constinit GaugeModule<ModuleVar[2]> gauge{.header = {.name = GAUGE_NAME,
                                                     .rootSlot = &rootSlot<plate>,
                                                     .mouseRects = mouseRects,
                                                     .gaugeCallback = RefreshCallback<gauge>},
                                          .extra = {{.token = kQuantity}, {.token = kCapacity}}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
)";

// The same geometry that drew the plate fills in the table, so needle and marks agree.
std::string source() { return fillIn(kSource, needleFields(kFuelGeometry)); }

// With a capacity of 100, the amounts 25 and 75 give the ratios 0.25 and 0.75, the second and
// fourth table points, at -120 and -60 degrees: the two pictures show the needle equally far to
// the left and right of upright.
constexpr std::string_view kScenario = R"({
  "set": {"fuel.left.capacity": 100, "fuel.left": 25},
  "steps": [
    {"render": "@NAME@-quarter.png"},
    {"set": {"fuel.left": 75}},
    {"render": "@NAME@-three-quarters.png"}
  ]
}
)";

}  // namespace

const Starter kFuel{"fuel", "a needle showing the ratio of two variables (the fuel quantity dials)", source, art,
                    kScenario};

}  // namespace host::making::starters
