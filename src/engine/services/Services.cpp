// The services of a world, starting with silent vibration and no ads or bridge.
#include "engine/services/Services.h"

namespace mp {

Services::Services(World&) : m_haptics(std::make_unique<SilentHaptics>()) {}

} // namespace mp
