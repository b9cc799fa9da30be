// Vibration: the service interface the game calls, the silent default and a recorder for tests.
#pragma once

namespace mp {

class Haptics {
public:
    virtual ~Haptics() = default;
    // Prepares the iOS haptic engine; other platforms have nothing to prepare.
    virtual void InitIOSHaptics() {}
    // One strong, short vibration.
    virtual void HeavyImpact() = 0;
};

// What a world uses until a platform installs its own: logs each vibration at debug level.
class SilentHaptics : public Haptics {
public:
    void HeavyImpact() override;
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
