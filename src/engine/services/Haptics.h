// Vibration: the service interface the game calls, the one in use, and a recorder for tests.
#pragma once
#include <memory>

namespace mp {

class Haptics {
public:
    virtual ~Haptics() = default;
    // Prepares the iOS haptic engine; other platforms have nothing to prepare.
    virtual void InitIOSHaptics() {}
    // One strong, short vibration.
    virtual void HeavyImpact() = 0;

    // The service in use; a silent one that logs at debug level until a platform installs its own.
    static Haptics& Current();
    // Installs a service (null restores the silent one); returns the previous one.
    static std::unique_ptr<Haptics> Install(std::unique_ptr<Haptics> haptics);
};

// Counts the calls, for tests.
class RecordingHaptics : public Haptics {
public:
    void InitIOSHaptics() override { ++initCalls; }
    void HeavyImpact() override { ++heavyImpacts; }
    int initCalls = 0;
    int heavyImpacts = 0;
};

} // namespace mp
