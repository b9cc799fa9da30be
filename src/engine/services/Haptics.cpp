// The silent vibration service.
#include "engine/services/Haptics.h"

#include "engine/core/Log.h"

namespace mp {

void SilentHaptics::HeavyImpact() { Log::Debug("vibration: no haptic device"); }

} // namespace mp
