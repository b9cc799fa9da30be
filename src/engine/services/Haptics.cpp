// The haptics service in use and the silent default.
#include "engine/services/Haptics.h"

#include "engine/core/Log.h"

namespace mp {
namespace {
class SilentHaptics : public Haptics {
public:
    void HeavyImpact() override { Log::Debug("vibration: no haptic device"); }
};

std::unique_ptr<Haptics>& Slot() {
    static std::unique_ptr<Haptics> slot = std::make_unique<SilentHaptics>();
    return slot;
}
} // namespace

Haptics& Haptics::Current() { return *Slot(); }

std::unique_ptr<Haptics> Haptics::Install(std::unique_ptr<Haptics> haptics) {
    std::unique_ptr<Haptics> previous = std::move(Slot());
    Slot() = haptics ? std::move(haptics) : std::make_unique<SilentHaptics>();
    return previous;
}

} // namespace mp
