#include "instruments/runtime/sound_binding.h"

extern "C" {
__declspec(dllimport) void* GAUGE_CALL LoadLibraryA(const char* name);
__declspec(dllimport) void* GAUGE_CALL GetProcAddress(void* library, const char* name);
__declspec(dllimport) int GAUGE_CALL FreeLibrary(void* library);
}

constinit SoundBinding soundBinding{};

void bindSoundLibrary(const GaugeHeader& header) {
    // A repeated bind keeps the one reference it holds instead of leaking another.
    if (soundBinding.soundLibrary == nullptr) soundBinding.soundLibrary = LoadLibraryA("GaugeSound");
    soundBinding.firstElement = *header.rootSlot;
    soundBinding.playSoundEntry = GetProcAddress(soundBinding.soundLibrary, "GaugePlaySound");
    soundBinding.stopSoundEntry = GetProcAddress(soundBinding.soundLibrary, "GaugeStopSound");
}

void releaseSoundLibrary() {
    // Cleared after release, so a repeated release cannot free the library twice.
    if (soundBinding.soundLibrary == nullptr) return;
    FreeLibrary(soundBinding.soundLibrary);
    soundBinding.soundLibrary = nullptr;
    soundBinding.playSoundEntry = nullptr;
    soundBinding.stopSoundEntry = nullptr;
}
