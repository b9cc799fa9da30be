// The services of a world: each world its own, installed ones owned by the world, the silent default.
#include "FakeAdService.h"
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/services/Services.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Tells when the world lets go of it.
class CountedAds : public test::FakeAdService {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive this object. The tests
    // declare their flags outside the world's scope, because the destructor writes to them as late
    // as the world's own end.
    explicit CountedAds(bool& gone) : m_gone(gone) {}
    ~CountedAds() override { m_gone = true; }

private:
    bool& m_gone;
};
// Adds nothing to the fake; being a further derived type, it lets the tests see that a service is
// reached through its interface whatever concrete class was installed.
class NamedBridge : public test::FakeBridge {};

TEST(ServicesTest, EachWorldReachesTheServicesInstalledInIt) {
    World first, second;
    // Install takes ownership and hands back a plain pointer of the concrete type, which is how
    // the test can still read the counters.
    RecordingHaptics* a = Services::Of(first).Install(std::make_unique<RecordingHaptics>());
    RecordingHaptics* b = Services::Of(second).Install(std::make_unique<RecordingHaptics>());
    Services::Of(first).Vibration().HeavyImpact();
    // Only the second world gets this call, so the zero expected of the first recorder shows that
    // nothing crosses over.
    Services::Of(second).Vibration().InitIOSHaptics();
    Services::Of(second).Vibration().HeavyImpact();
    Services::Of(second).Vibration().HeavyImpact();
    EXPECT_EQ(a->heavyImpacts, 1);
    EXPECT_EQ(a->initCalls, 0);
    EXPECT_EQ(b->heavyImpacts, 2);
    EXPECT_EQ(b->initCalls, 1);
    EXPECT_EQ(&Services::Of(first), &first.System<Services>()) << "one slot set per world";
}

TEST(ServicesTest, ANewWorldVibratesSilentlyAndHasNoAdsNorBridge) {
    World world;
    Services& services = Services::Of(world);
    EXPECT_EQ(services.Ads(), nullptr);
    EXPECT_EQ(services.Bridge(), nullptr);
    LogCapture log;
    // The silent device reports at Debug level, so the threshold is lowered before the first
    // vibration.
    Log::SetMinimumLevel(LogLevel::Debug);
    services.Vibration().HeavyImpact();
    EXPECT_TRUE(log.Contains("no haptic device", LogLevel::Debug));

    // Installing nothing empties a slot again; vibration falls back to the silent one.
    RecordingHaptics* recorder = services.Install(std::make_unique<RecordingHaptics>());
    // The null pointer is typed, since its type is what selects the slot to empty. From here on
    // `recorder` may only be compared as an address.
    services.Install(std::unique_ptr<Haptics>());
    services.Vibration().HeavyImpact();
    EXPECT_NE(&services.Vibration(), static_cast<Haptics*>(recorder));
    // One line from the vibration before the recorder came and one from after it was removed; the
    // recorder itself had no part in either.
    EXPECT_EQ(log.Count(LogLevel::Debug), 2);
}

TEST(ServicesTest, TheWorldOwnsItsServicesAndReplacingOneReleasesTheOldOne) {
    bool firstGone = false, secondGone = false;
    {
        World world;
        Services& services = Services::Of(world);
        CountedAds* first = services.Install(std::make_unique<CountedAds>(firstGone));
        EXPECT_EQ(services.Ads(), first);
        // Replacing destroys the first service at once, not at the world's end, so `first` must
        // not be used after this.
        services.Install(std::make_unique<CountedAds>(secondGone));
        EXPECT_TRUE(firstGone);
        EXPECT_FALSE(secondGone);
        NamedBridge* bridge = services.Install(std::make_unique<NamedBridge>());
        EXPECT_EQ(services.Bridge(), bridge);
    }
    EXPECT_TRUE(secondGone) << "the world's end releases what it holds";
}

TEST(ServicesTest, GameHostInstallsTheGivenServicesAndDefaultsTheRest) {
    World world;
    Options options;
    ServiceSet given;
    auto recorder = std::make_unique<RecordingHaptics>();
    // Taken before the move, which leaves `recorder` empty.
    RecordingHaptics* seen = recorder.get();
    given.haptics = std::move(recorder);
    given.bridge = std::make_unique<NamedBridge>();
    GameHost::InstallServices(world, options, std::move(given));
    Services& services = Services::Of(world);
    EXPECT_EQ(&services.Vibration(), seen);
    EXPECT_NE(services.Bridge(), nullptr);
    // The set was given no ad service and the options are the default ones, so this slot stays
    // empty.
    EXPECT_EQ(services.Ads(), nullptr);
}

} // namespace
