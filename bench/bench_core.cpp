// Cost of one engine frame: 10,000 components that spin their object every frame.
#include "engine/scene/Component.h"
#include "engine/scene/Rotator.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        world.EndOfFrame();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
} // namespace

BENCHMARK(FrameOfSpinners<Spinner>)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameOfSpinners<mp::Rotator>)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
