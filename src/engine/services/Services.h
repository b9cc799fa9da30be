// The platform services of one world: vibration, the advertising service and the platform bridge.
#pragma once
#include "engine/scene/World.h"
#include "engine/services/AdService.h"
#include "engine/services/Haptics.h"
#include "engine/services/PlatformBridge.h"

#include <memory>
#include <type_traits>

namespace mp {

// The world owns its services: two worlds in one process vibrate and show ads each on their own.
// The runner installs the build's services before the scene loads; tests install fakes.
class Services : public WorldSystem {
public:
    explicit Services(World& world);
    ~Services() override;
    static Services& Of(World& world) { return world.System<Services>(); }

    // Never null: the silent service until another is installed.
    Haptics& Vibration() const { return *m_haptics; }
    // Null while no ad network is installed.
    AdService* Ads() const { return m_ads.get(); }
    // Null off the phone.
    PlatformBridge* Bridge() const { return m_bridge.get(); }

    // Takes a service (a Haptics, AdService or PlatformBridge) for the life of the world, replacing the one
    // in its slot; null empties the slot (silent vibration). Returns the service for a test to read.
    template <class T>
    T* Install(std::unique_ptr<T> service) {
        T* raw = service.get();
        if constexpr (std::is_base_of_v<Haptics, T>) m_haptics = service ? std::unique_ptr<Haptics>(std::move(service)) : std::make_unique<SilentHaptics>();
        else if constexpr (std::is_base_of_v<AdService, T>) m_ads = std::move(service);
        else {
            static_assert(std::is_base_of_v<PlatformBridge, T>, "not a service");
            m_bridge = std::move(service);
        }
        return raw;
    }

    // The ad service's bridge runs its queued callbacks here, on the main thread at the start of the frame
    // update, as a phone's would.
    void BeforeUpdate() override;

private:
    World& m_world;
    std::unique_ptr<Haptics> m_haptics;
    std::unique_ptr<AdService> m_ads;
    std::unique_ptr<PlatformBridge> m_bridge;
};

} // namespace mp
