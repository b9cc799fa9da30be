// Cost of one engine frame: 10,000 components that spin their object every frame, against the floor of a
// plain loop that turns 10,000 bare transforms.
#include "PerFrame.h"
#include "engine/scene/Component.h"
#include "engine/scene/Rotator.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
// The smallest useful per-frame work: turn by a fixed step.
class Spinner : public mp::Component {
    MP_COMPONENT(Spinner)
public:
    mp::Quat step = mp::EulerToQuat({0, 3, 0});
    void Update() override { GetTransform().SetLocalRotation(GetTransform().LocalRotation() * step); }
};

template <class T>
void FrameOfSpinners(benchmark::State& state) {
    mp::World world;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) world.CreateObject("Coin")->AddComponent<T>();
    world.Step(1.0f / 60.0f);  // starts everything
    const benchgame::PerFrameClock clock;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        world.EndOfFrame();
    }
    clock.Report(state);
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor: the same turn on bare structs in one array, with a dirty flag and no engine around it.
void PlainLoopOfSpinners(benchmark::State& state) {
    struct Bare {
        mp::Vec3 position{0};
        mp::Quat rotation{1, 0, 0, 0};
        mp::Vec3 scale{1};
        bool dirty = false;
    };
    std::vector<Bare> all(static_cast<size_t>(state.range(0)));
    const mp::Quat step = mp::EulerToQuat({0, 3, 0});
    const benchgame::PerFrameClock clock;
    for (auto _ : state) {
        for (Bare& b : all) {
            b.rotation = b.rotation * step;
            b.dirty = true;
        }
        benchmark::DoNotOptimize(all.data());
        benchmark::ClobberMemory();
    }
    clock.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(FrameOfSpinners<Spinner>)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameOfSpinners<mp::Rotator>)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoopOfSpinners)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
