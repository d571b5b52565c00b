// The four GaugeCallback variants a second-generation gauge picks from. Each is
// instantiated for the gauge's own module object; service codes the variant
// does not handle, and codes above 12, do nothing.
#pragma once

#include <cstdint>

#include "frame/module.h"
#include "instruments/runtime/sound_binding.h"

enum ServiceCode : std::uint32_t { kBindSound = 4, kRefresh = 6, kFirstDraw = 10, kReleaseSound = 12 };

template <auto& module>
void refreshVariables() {
    for (ModuleVar& variable : module.extra) services()->variableRefresh(&variable);
}

// Variant 1: binds the sound library.
template <auto& module>
void GAUGE_CALL SoundBindingCallback(GaugeHeader*, std::uint32_t serviceCode, std::uint32_t) {
    switch (serviceCode) {
        case kBindSound: bindSoundLibrary(module.header); break;
        case kFirstDraw: markFirstDraw(module.firstDrawFlag); break;
        case kReleaseSound: releaseSoundLibrary(); break;
        default: break;
    }
}

// Variant 2: binds the sound library and refreshes the free-standing variables,
// then runs the gauge's own work at codes 6 and the first 10.
template <auto& module, void (*afterRefresh)(), void (*onFirstDraw)()>
void GAUGE_CALL SoundBindingWorkCallback(GaugeHeader*, std::uint32_t serviceCode, std::uint32_t) {
    switch (serviceCode) {
        case kBindSound: bindSoundLibrary(module.header); break;
        case kRefresh:
            refreshVariables<module>();
            afterRefresh();
            break;
        case kFirstDraw:
            if (markFirstDraw(module.firstDrawFlag)) onFirstDraw();
            break;
        case kReleaseSound: releaseSoundLibrary(); break;
        default: break;
    }
}

// Variant 3: refreshes the free-standing variables; binds nothing.
template <auto& module>
void GAUGE_CALL RefreshCallback(GaugeHeader*, std::uint32_t serviceCode, std::uint32_t) {
    switch (serviceCode) {
        case kRefresh: refreshVariables<module>(); break;
        case kFirstDraw: markFirstDraw(module.firstDrawFlag); break;
        default: break;
    }
}

// Variant 4: only the once-only flag.
template <auto& module>
void GAUGE_CALL FirstDrawCallback(GaugeHeader*, std::uint32_t serviceCode, std::uint32_t) {
    if (serviceCode == kFirstDraw) markFirstDraw(module.firstDrawFlag);
}
