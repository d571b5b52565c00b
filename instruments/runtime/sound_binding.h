// The outside sound library that sound-binding modules hold from service code 4
// to service code 12. No gauge calls its entry points; they are kept ready.
#pragma once

#include "frame/records.h"

struct SoundBinding {
    void* soundLibrary;
    void* playSoundEntry;
    void* stopSoundEntry;
    ElementHeader* firstElement;
};

extern SoundBinding soundBinding;

void bindSoundLibrary(const GaugeHeader& header);
void releaseSoundLibrary();
