// SDL haptic device lookup and the heavy-impact rumble.
#include "platform/sdl/SdlHaptics.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

namespace mp {
namespace {
// Finds a haptic device that can rumble and plays one fixed pulse on it. Open returns an object
// even when the subsystem fails or no device fits, and HeavyImpact then only logs.
constexpr float kHeavyStrength = 1.0f;
constexpr Uint32 kHeavyMilliseconds = 60;
} // namespace

std::unique_ptr<SdlHaptics> SdlHaptics::Open() {
    std::unique_ptr<SdlHaptics> h(new SdlHaptics());
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Debug(std::string("haptics: ") + SDL_GetError());
        return h;
    }
    h->m_ownsSubsystem = true;
    for (int i = 0; i < SDL_NumHaptics() && !h->m_device; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (!device) continue;
        // SDL needs rumble initialised before it can play. A device failing either check is closed
        // and the search goes on.
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) h->m_device = device;
        else SDL_HapticClose(device);
    }
    if (h->m_device) Log::Debug(std::string("haptics: ") + (SDL_HapticName(0) ? SDL_HapticName(0) : "device"));
    return h;
}

SdlHaptics::~SdlHaptics() {
    if (m_device) SDL_HapticClose(m_device);
    // Quits only what Open managed to start, after the device is closed.
    if (m_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::HeavyImpact() {
    if (!m_device || SDL_HapticRumblePlay(m_device, kHeavyStrength, kHeavyMilliseconds) != 0)
        Log::Debug("vibration: no haptic device");
}

} // namespace mp
