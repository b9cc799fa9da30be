// A scriptable advertising service and Java bridge for tests: they record every ask, and the test decides
// what the network answers and when (answers go through the service's queue, like a real bridge's).
#pragma once
#include "engine/scene/World.h"
#include "engine/services/AdService.h"
#include "engine/services/Services.h"
#include "engine/services/PlatformBridge.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mp::test {

// Lets a test play the ad network and the Java side by hand. A loader made by the service only
// appends the request to the list of its ad format; the test later picks an entry by index and
// calls a Fill or Fail method, which posts the listener call to the service's queue. A fill also
// returns the ad at once, but the listener hears nothing until the queue next runs. The fake ads
// keep the listeners handed to them, so a test can fire events on them directly. The bridge writes
// down the calls made on Java objects and can be told to lack an activity or splash manager, or to
// throw.
struct FakeSplashAd : SplashAd {
    int interactionType = 0;
    std::shared_ptr<SplashAdInteractionListener> interaction;
    std::shared_ptr<AppDownloadListener> download;
    // One object per ad, kept for its whole life, so a test can compare pointers to see that this
    // very ad was passed to the Java show call.
    JavaRef object = std::make_shared<JavaObject>();
    void SetSplashInteractionListener(std::shared_ptr<SplashAdInteractionListener> l) override { interaction = std::move(l); }
    int GetInteractionType() const override { return interactionType; }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override { download = std::move(l); }
    JavaRef GetAndroidObject() const override { return object; }
};

struct FakeRewardAd : RewardVideoAd {
    std::map<std::string, std::string> extra{{kAdExpireTimestamp, "1700000000"}, {kAdMaterialFromPreload, "false"}};
    // Held apart so that the events of the first watch and those of a repeat can be fired
    // independently of each other.
    std::shared_ptr<RewardAdInteractionListener> main, again;
    std::shared_ptr<AppDownloadListener> download;
    std::vector<std::string> listenerOrder;  // which setter ran, in order
    int shows = 0;
    void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionListener> l) override {
        main = std::move(l);
        listenerOrder.push_back("interaction");
    }
    void SetRewardPlayAgainInteractionListener(std::shared_ptr<RewardAdInteractionListener> l) override {
        again = std::move(l);
        listenerOrder.push_back("again");
    }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override {
        download = std::move(l);
        listenerOrder.push_back("download");
    }
    std::map<std::string, std::string> GetMediaExtraInfo() const override { return extra; }
    // Only counts. No listener event follows a show, so the test has to fire click, reward or
    // close on the stored listener itself.
    void ShowRewardVideoAd() override { ++shows; }
};

struct FakeFullScreenAd : FullScreenVideoAd {
    // Both values differ from those of the reward fake, so a test can tell which ad's info was
    // read.
    std::map<std::string, std::string> extra{{kAdExpireTimestamp, "1700000001"}, {kAdMaterialFromPreload, "true"}};
    std::shared_ptr<FullScreenAdInteractionListener> interaction;
    std::shared_ptr<AppDownloadListener> download;
    int shows = 0;
    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<FullScreenAdInteractionListener> l) override { interaction = std::move(l); }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override { download = std::move(l); }
    std::map<std::string, std::string> GetMediaExtraInfo() const override { return extra; }
    void ShowFullScreenVideoAd() override { ++shows; }
};

// Start-up is answered without help while answerInit is on; a load waits until the test answers
// it. The request lists are never trimmed here, so an index stays valid for the life of the
// service and one load can be answered more than once.
class FakeAdService : public AdService {
public:
    // The slot is a copy taken when the load was asked, and the shared listener stays alive until
    // the test answers, even if the caller lets go of its own.
    struct SplashLoad { AdSlot slot; std::shared_ptr<SplashAdLoadListener> listener; int timeoutMs; };
    struct RewardLoad { AdSlot slot; std::shared_ptr<RewardVideoAdLoadListener> listener; };
    struct FullScreenLoad { AdSlot slot; std::shared_ptr<FullScreenVideoAdLoadListener> listener; };

    // Answer start-up as soon as it is asked (through the queue), unless `answerInit` is off.
    bool answerInit = true;
    // This and initMessage are read while Init runs and copied into the queued answer, so set them
    // before start-up; a later change does not reach an answer already queued.
    bool initSucceeds = true;
    std::string initMessage = "ok";

    AdConfig config;
    // Kept after it has been called, which lets a test send a further start-up answer through
    // FinishInit.
    AdInitCallback done;
    int inits = 0, loadersMade = 0, permissionRequests = 0;
    std::vector<SplashLoad> splashLoads;
    std::vector<RewardLoad> rewardLoads;
    std::vector<FullScreenLoad> fullScreenLoads;

    void Init(const AdConfig& c, AdInitCallback d) override {
        ++inits;
        config = c;
        done = std::move(d);
        if (answerInit) FinishInit(initSucceeds, initMessage);
    }
    void FinishInit(bool ok, const std::string& message) {
        // The message is copied because the caller's string may be gone when the queue runs. The
        // callback is reached through this instead, so the one called is that of the latest Init
        // at that moment; Init must have run first.
        Post([this, ok, message] { done(ok, message); });
    }
    // Makes a new loader on each call, all feeding the same lists, so loadersMade shows whether
    // the caller keeps its loader or asks again.
    std::shared_ptr<AdNative> CreateAdNative() override {
        ++loadersMade;
        return std::make_shared<Loader>(*this);
    }
    void RequestPermissionIfNecessary() override { ++permissionRequests; }

    // Answers of the network, queued for the next frame update.
    std::shared_ptr<FakeRewardAd> FillReward(size_t load) {
        auto ad = std::make_shared<FakeRewardAd>();
        auto listener = rewardLoads.at(load).listener;
        // The three events share one queued callback: loaded, cached without the ad, then cached
        // with it. They run in the same frame, and if one throws, those after it are skipped.
        Post([listener, ad] {
            listener->OnRewardVideoAdLoad(ad);
            listener->OnRewardVideoCached();
            listener->OnRewardVideoCached(ad);
        });
        return ad;
    }
    void FailReward(size_t load, int code, const std::string& message) {
        auto listener = rewardLoads.at(load).listener;
        Post([listener, code, message] { listener->OnError(code, message); });
    }
    // The type is set before the answer is queued, so it is in place when the listener reads it.
    // The caller can still change it on the returned ad until the frame runs.
    std::shared_ptr<FakeSplashAd> FillSplash(size_t load, int interactionType = 3) {
        auto ad = std::make_shared<FakeSplashAd>();
        ad->interactionType = interactionType;
        auto listener = splashLoads.at(load).listener;
        Post([listener, ad] { listener->OnSplashAdLoad(ad); });
        return ad;
    }
    // Sends the load event alone; unlike FillReward, no cached events follow.
    std::shared_ptr<FakeFullScreenAd> FillFullScreen(size_t load) {
        auto ad = std::make_shared<FakeFullScreenAd>();
        auto listener = fullScreenLoads.at(load).listener;
        Post([listener, ad] { listener->OnFullScreenVideoAdLoad(ad); });
        return ad;
    }

private:
    // Holds the service by reference, so a loader must not be used after the service is gone.
    struct Loader : AdNative {
        explicit Loader(FakeAdService& s) : service(s) {}
        FakeAdService& service;
        void LoadSplashAd(const AdSlot& slot, std::shared_ptr<SplashAdLoadListener> l, int timeoutMs) override {
            service.splashLoads.push_back({slot, std::move(l), timeoutMs});
        }
        void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdLoadListener> l) override {
            service.rewardLoads.push_back({slot, std::move(l)});
        }
        void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<FullScreenVideoAdLoadListener> l) override {
            service.fullScreenLoads.push_back({slot, std::move(l)});
        }
    };
};

// A Java side that names its objects and records the calls made on them.
class FakeBridge : public PlatformBridge {
public:
    struct Named : JavaObject {
        explicit Named(std::string n) : name(std::move(n)) {}
        std::string name;
    };
    struct CallRecord {
        std::string object, method, signature;
        std::vector<JavaArg> args;
    };

    // These switches are read at the moment of each call, so a test may flip them after launch as
    // long as the object has not been fetched yet.
    bool hasActivity = true;
    bool hasSplashManager = true;
    bool throwOnCall = false;  // CallVoidMethod throws as a Java method would
    int activityReads = 0, factoryCalls = 0;
    std::vector<CallRecord> calls;

    JavaRef CurrentActivity() override {
        ++activityReads;
        // Each ask makes a new object, so activities have to be compared by name through NameOf,
        // not by pointer.
        return hasActivity ? std::make_shared<Named>("activity") : nullptr;
    }
    JavaRef CallStaticObject(const std::string& className, const std::string& method, const std::string& signature,
                             const std::vector<JavaArg>&) override {
        ++factoryCalls;
        // Joined into one text: class "A", method "b" and signature "()V" give "A.b()V". Only the
        // latest factory call is kept, while factoryCalls counts them all.
        lastFactory = className + "." + method + signature;
        return hasSplashManager ? std::make_shared<Named>("splashManager") : nullptr;
    }
    void CallVoidMethod(const JavaRef& object, const std::string& method, const std::string& signature,
                        const std::vector<JavaArg>& args) override {
        // Recorded before the throw below, so a call that fails still appears in calls.
        calls.push_back({NameOf(object), method, signature, args});
        if (throwOnCall) throw JavaException("java.lang.IllegalStateException", "no window");
    }
    // Takes no signature, so the record holds an empty one. throwOnCall has no effect here.
    void Call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args) override {
        calls.push_back({NameOf(object), method, "", args});
    }
    static std::string NameOf(const JavaRef& object) {
        // The cast gives null both for an empty reference and for an object of another type, so
        // both come out as "?" and neither crashes the test.
        auto* named = dynamic_cast<Named*>(object.get());
        return named ? named->name : "?";
    }
    std::string lastFactory;
};

// Puts the fakes into the world's slots (before its first frame, so start-up meets them).
inline void InstallFakes(World& world, std::unique_ptr<FakeAdService> ads, std::unique_ptr<FakeBridge> bridge) {
    // Ownership passes on here, so a test that wants to steer the fakes later has to keep plain
    // pointers to them before calling this.
    Services::Of(world).Install(std::move(ads));
    Services::Of(world).Install(std::move(bridge));
}

} // namespace mp::test
