// The boom warning light: a pair of lamps, green RETRACTED over red EXTENDED,
// of which the one matching the boom state is lit. No clickable area.
#include "instruments/runtime/gauge_callbacks.h"

namespace {

constexpr std::uint32_t kBoomState = 869;  // 0 retracted, 1 extended

extern GaugeModule<> gauge;

constinit IconElement lamps{.header = {.kind = kIcon, .bitmapId = 0x1100, .gauge = &gauge.header,
                                       .failures = noFailures<lamps>, .imageFlags = 0x83},
                            .variable = {.token = kBoomState},
                            .iconMode = 3,
                            .frameCount = 2,
                            .updateCallback = BoundValueCallback};

constinit StaticImageElement background{.header = {.kind = kStaticImage, .bitmapId = 0x100, .gauge = &gauge.header,
                                                   .children = childList<lamps>, .failures = noFailures<background>,
                                                   .imageFlags = 0x83}};

constinit MouseRect mouseRects[] = {parentRect(), endOfParent(), endOfList()};

constinit GaugeModule<> gauge{.header = {.name = "vorn_boom_warning",
                                         .rootSlot = &rootSlot<background>,
                                         .mouseRects = mouseRects,
                                         .gaugeCallback = SoundBindingCallback<gauge>}};

}  // namespace

extern "C" {
constinit Linkage linkage = linkageOf(gauge.header);
}
