// Vibration through SDL's haptic API on the first rumble-capable device; without one a heavy impact
// is a debug line. Preparing iOS haptics has nothing to do here.
#pragma once
#include "engine/services/Haptics.h"

#include <memory>

typedef struct _SDL_Haptic SDL_Haptic;

namespace mp {

class SdlHaptics : public Haptics {
public:
    // Opens the first device that can rumble, if any.
    static std::unique_ptr<SdlHaptics> Open();
    ~SdlHaptics() override;

    void InitIOSHaptics() override {}
    void HeavyImpact() override;
    bool HasDevice() const { return m_device != nullptr; }

private:
    SdlHaptics() = default;
    SDL_Haptic* m_device = nullptr;
    bool m_ownsSubsystem = false;
};

} // namespace mp
