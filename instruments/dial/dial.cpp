// The single-needle dial: a plate and one needle that shows one variable through
// its scale table. No clickable area. Built once per member; GAUGE_NAME picks
// the row.
#include <array>

#include "frame/member.h"
#include "instruments/dial/dial_members.h"
#include "instruments/runtime/gauge_callbacks.h"

namespace {

constexpr const DialMember& member = memberNamed<kDials>(GAUGE_NAME);

// The module's own, writable copy: the last word of each point is the host's.
template <std::size_t N>
constexpr std::array<NonlinearityPoint, N> scaleTable(std::span<const NonlinearityPoint> points) {
    std::array<NonlinearityPoint, N> table{};
    for (std::size_t i = 0; i < N; ++i) table[i] = points[i];
    return table;
}
constinit std::array scale = scaleTable<member.scale.size()>(member.scale);

extern GaugeModule<> gauge;
extern NeedleElement needle;

constinit NeedleElement needle{
    .header = {.kind = kNeedle, .bitmapId = 0x1100, .posX = 131, .posY = 124, .pivotX = member.pivotX,
               .pivotY = member.pivotY, .gauge = &gauge.header, .failures = noFailures<needle>, .imageFlags = 0x83},
    .variable = {.token = member.token},
    .scale = scale.data(),
    .scaleCount = member.scale.size(),
    .updateCallback = BoundValueCallback};

constinit StaticImageElement plate{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                              .children = childList<needle>, .failures = noFailures<plate>,
                                              .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

constinit GaugeModule<> gauge{.header = {.name = member.name,
                                         .rootSlot = &rootSlot<plate>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = SoundBindingCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
