// The ad service's bridge queue: callbacks from any thread run on the main thread in the frame update.
#include "engine/services/AdService.h"

#include "engine/core/Log.h"

#include <exception>

namespace mp {

// Post collects callbacks under a mutex, and RunFrame takes them out and runs them on its caller's
// thread. The fallback service below has no ads, so its start-up and loads report failure through
// the same queue, never inside the requesting call.
void AdService::Post(std::function<void()> callback) {
    if (!callback) return;
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(callback));
}

size_t AdService::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void AdService::RunFrame(float realDeltaTime) {
    // Runs before the queue is taken, so callbacks it posts still run in this frame.
    Advance(realDeltaTime);
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Only the swap holds the lock; the mutex is not recursive, so a callback calling Post
        // would deadlock if run under it.
        batch.swap(m_queue);
    }
    for (auto& callback : batch) {
        // What escapes a callback must not take the frame down with it, nor the callbacks after it.
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("ad callback failed: ") + e.what());
        } catch (...) {
            Log::Error("ad callback failed");
        }
    }
}

} // namespace mp

namespace mp {
namespace {
const char* const kUnavailable = "no advertising service";

class UnavailableAdNative : public AdNative {
public:
    explicit UnavailableAdNative(AdService& service) : m_service(service) {}
    void LoadSplashAd(const AdSlot&, std::shared_ptr<SplashAdLoadListener> listener, int) override {
        // The captured shared_ptr keeps the listener alive until the callback runs.
        m_service.Post([listener] { listener->OnError(-1, kUnavailable); });
    }
    void LoadRewardVideoAd(const AdSlot&, std::shared_ptr<RewardVideoAdLoadListener> listener) override {
        m_service.Post([listener] { listener->OnError(-1, kUnavailable); });
    }
    void LoadFullScreenVideoAd(const AdSlot&, std::shared_ptr<FullScreenVideoAdLoadListener> listener) override {
        m_service.Post([listener] { listener->OnError(-1, kUnavailable); });
    }

private:
    // Not owning: the service must outlive the loaders it hands out.
    AdService& m_service;
};

class UnavailableAdService : public AdService {
public:
    void Init(const AdConfig&, AdInitCallback done) override {
        // The wrapping lambda is never empty, so Post's check cannot catch an empty done; it is
        // tested here.
        Post([done] { if (done) done(false, kUnavailable); });
    }
    std::shared_ptr<AdNative> CreateAdNative() override { return std::make_shared<UnavailableAdNative>(*this); }
    void RequestPermissionIfNecessary() override {}
};
} // namespace

std::unique_ptr<AdService> MakeUnavailableAdService() { return std::make_unique<UnavailableAdService>(); }

} // namespace mp
