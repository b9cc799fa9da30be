// Cost of the tween phase: one frame with 1,000 live tweens (position tweens on 1,000 objects, looping
// forever), and the churn of short tweens started every frame and recycled, as the runner's lean does.
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenShortcuts.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace mp;

constexpr float kDt = 1.0f / 60.0f;

// A world with `count` objects, each with a forever-looping position tween of its own.
struct LiveTweens {
    explicit LiveTweens(int count) {
        Tweens(world).Init(true, true);
        for (int i = 0; i < count; ++i) {
            Transform& t = world.CreateObject("coin" + std::to_string(i))->GetTransform();
            t.SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
            DOMove(t, t.Position() + Vec3(0, 3.5f, 0), 0.5f + 0.01f * static_cast<float>(i % 50))
                .SetEase(Ease::InOutCubic)
                .SetLoops(-1, LoopType::Yoyo);
        }
    }
    World world;
};

// The whole frame (World::Step), of which the tween phase is nearly all with nothing else in the scene.
void BM_Frame1000LiveTweens(benchmark::State& state) {
    LiveTweens scene(1000);
    for (auto _ : state) scene.world.Step(kDt);
    state.SetLabel("ns per frame; " + std::to_string(Tweens(scene.world).ActiveCount()) + " tweens");
    state.counters["tweens/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame1000LiveTweens);

// Only the tween phase.
void BM_TweenPhase1000LiveTweens(benchmark::State& state) {
    LiveTweens scene(1000);
    TweenManager& tweens = Tweens(scene.world);
    for (auto _ : state) tweens.Advance(kDt, kDt);
}
BENCHMARK(BM_TweenPhase1000LiveTweens);

// 1,000 objects each start a 0.2 s local rotation tween every frame (so ~12,000 live, 1,000 recycled
// per frame): creation, running and recycling together.
void BM_FrameStartingAndRecycling1000TweensPerFrame(benchmark::State& state) {
    World world;
    Tweens(world).Init(true, true);
    std::vector<Transform*> bodies;
    for (int i = 0; i < 1000; ++i) bodies.push_back(&world.CreateObject("body" + std::to_string(i))->GetTransform());
    long frame = 0;
    for (auto _ : state) {
        const float yaw = (frame++ % 2) ? 60.0f : -60.0f;
        for (Transform* t : bodies) DOLocalRotate(*t, {0, yaw, 0}, 0.2f);
        world.Step(kDt);
    }
    state.SetLabel("allocated " + std::to_string(Tweens(world).AllocatedCount()) + " tween objects");
}
BENCHMARK(BM_FrameStartingAndRecycling1000TweensPerFrame);

} // namespace

BENCHMARK_MAIN();
