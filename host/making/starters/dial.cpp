// The dial starter: a plate and one needle that shows one variable through its
// scale table, as the engine speed dials do.
#include <cmath>

#include "host/making/starters/needle_dial.h"
#include "host/making/starters/placeholder_art.h"

namespace host::making::starters {
namespace {

// The plate's side in pixels, not the colour of the same name that roundFace fills with.
constexpr int kFace = 256;

// Engine 1 speed, 0 to 3000 revolutions per minute over three quarters of a
// turn clockwise from the lower left.
constexpr double kValues[] = {0, 500, 1000, 1500, 2000, 2500, 3000};
// Seven values make six steps of 45 degrees: 135 is the lower left, and the last point, 135 + 6 *
// 45 = 405, lies at 45, the lower right. The value 1500 falls at 270, straight up, so its table
// point is (128, 24). Another value lengthens the sweep by a step unless step is cut to match. The
// plate, the needle picture and the source text all take their numbers from this one object, which
// keeps them in agreement.
constexpr NeedleDial kDialGeometry{.centreX = 128, .centreY = 128, .markRadius = 104, .firstAngle = 135, .step = 45,
                                   .values = kValues, .needleWidth = 120, .needleHeight = 16, .pivotX = 18,
                                   .pivotY = 8};

Image plate() {
    const NeedleDial& dial = kDialGeometry;
    Image face = roundFace(kFace, kFace, dial.centreX, dial.centreY, 124);
    // Later shapes paint over earlier ones, so the marks come after the face. Their outer end,
    // 112, stays within the 118 that roundFace leaves inside its rim (124 - 6).
    drawScaleMarks(face, dial, 94, 112);
    for (const ScalePoint& point : scalePoints(dial)) {
        const double angle = angleOf(dial, point);
        // The number is in hundreds, 1500 as "15", and is centred 76 pixels out, clear of the
        // marks, which begin at 94.
        drawText(face, int(std::lround(dial.centreX + 76 * std::cos(angle))),
                 int(std::lround(dial.centreY + 76 * std::sin(angle))), std::to_string(int(point.value / 100)), 2,
                 kMarking);
    }
    drawText(face, dial.centreX, dial.centreY + 48, "rpm x100", 1, kMetal);
    return face;
}

// The ids must match the bitmapId values written in kSource.
std::vector<Bitmap> art() { return {{"0x100", plate()}, {"0x1100", needlePicture(kDialGeometry)}}; }

constexpr std::string_view kSource = R"(// A dial: a plate and one needle that shows one variable through its scale
// table, as the engine speed dials (vorn_RPM_1.gau) do. No clickable area.
#include <cstdint>
#include <iterator>

#include "instruments/runtime/gauge_callbacks.h"

namespace {

// The variable the needle shows, by token: engine 1 speed to start with (rpm1
// in panelhost). Put the token of your own variable here.
constexpr std::uint32_t kShown = 700;

// Where the needle points for each value: at (px, py) on the plate, seen from
// its turning point (@CX@, @CY@). Between two points it turns in proportion,
// past the ends it stays at the end. Values rise down the table, in the
// variable's own units. The host keeps a word in each point: the table is
// the module's own, writable.
constinit NonlinearityPoint scale[] = {
@SCALE@};

extern GaugeModule<> gauge;
extern NeedleElement needle;

// The needle picture (bitmap 0x1100) points right; (pivotX, pivotY) is the
// point of it that turns about (posX, posY) of the plate.
constinit NeedleElement needle{
    .header = {.kind = kNeedle, .bitmapId = 0x1100, .posX = @CX@, .posY = @CY@, .pivotX = @PX@, .pivotY = @PY@,
               .gauge = &gauge.header, .failures = noFailures<needle>, .imageFlags = 0x83},
    .variable = {.token = kShown},
    .scale = scale,
    .scaleCount = std::size(scale),
    .updateCallback = BoundValueCallback};

// The plate (bitmap 0x100) is the background; the gauge is its size.
constinit StaticImageElement plate{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                              .children = childList<needle>, .failures = noFailures<plate>,
                                              .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

// GAUGE_NAME is the name the build gives the gauge: add_gauge() in CMakeLists.txt.
constinit GaugeModule<> gauge{.header = {.name = GAUGE_NAME,
                                         .rootSlot = &rootSlot<plate>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = FirstDrawCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
)";

// The names needleFields supplies, CX, CY, PX, PY and SCALE, are the ones that stand between @
// signs in kSource; a new placeholder there needs a field too.
std::string source() { return fillIn(kSource, needleFields(kDialGeometry)); }

// Both speeds are values in the scale table: 1000 is the third point, 135 + 2 * 45 = 225 degrees,
// to the upper left, and 2500 the sixth, 360 degrees, straight right.
constexpr std::string_view kScenario = R"({
  "set": {"rpm1": 1000},
  "steps": [
    {"render": "@NAME@-1000rpm.png"},
    {"set": {"rpm1": 2500}},
    {"render": "@NAME@-2500rpm.png"}
  ]
}
)";

}  // namespace

const Starter kDial{"dial", "a needle over a plate showing one variable through a scale table (the engine speed dials)",
                    source, art, kScenario};

}  // namespace host::making::starters
