// The services of a world, starting with silent vibration and no ads or bridge.
#include "engine/services/Services.h"

namespace mp {

Services::Services(World& world) : m_world(world), m_haptics(std::make_unique<SilentHaptics>()) {}

Services::~Services() {
    // The ad service's overlays and its simulated Java side refer to the bridge: it goes first.
    m_ads.reset();
    m_bridge.reset();
}

void Services::BeforeUpdate() {
    if (m_ads) m_ads->RunFrame(m_world.Time().unscaledDeltaTime);
}

} // namespace mp
