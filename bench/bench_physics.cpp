// Physics benchmarks: a controller move plus a wall ray on a 200-piece road, the fixed step with 3,000
// pickups, and the sweep that brings Bullet up to date after the scene moved.
#include "PerFrame.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace mp {
namespace {

constexpr int kPieces = 200;
constexpr float kPieceLength = 18;
constexpr float kDt = 1.0f / 60.0f;

SceneObject* AddBox(World& world, SceneObject* parent, const char* name, const Vec3& at, const Vec3& size,
                    bool trigger = false) {
    SceneObject* o = world.CreateObject(name, parent);
    o->GetTransform().SetLocalPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetTrigger(trigger);
    return o;
}

// A road like the game's: pieces 18 long along +Z, each a floor, two walls (the right one on "CameraRay"),
// a road volume and obstacles; optionally pickups along it.
struct Road {
    explicit Road(int pickupsPerPiece, bool boxPickups = false) {
        Random& rng = world.Rng();
        rng.Seed(7);
        const int cameraRay = Layers::NameToLayer("CameraRay");
        for (int i = 0; i < kPieces; ++i) {
            SceneObject* piece = world.CreateObject("Road_" + std::to_string(i));
            piece->GetTransform().SetPosition({0, 0, kPieceLength * i});
            AddBox(world, piece, "Floor", {0, -0.5f, kPieceLength / 2}, {10, 1, kPieceLength});
            AddBox(world, piece, "WallL", {-5.5f, 1.5f, kPieceLength / 2}, {1, 3, kPieceLength});
            AddBox(world, piece, "WallR", {5.5f, 1.5f, kPieceLength / 2}, {1, 3, kPieceLength})->SetLayer(cameraRay);
            AddBox(world, piece, "Trigger_Road", {0, 1, kPieceLength / 2}, {10, 2, kPieceLength}, true);
            for (int k = 0; k < 11; ++k) {
                // Obstacles off the middle lane, so the runner below keeps running.
                const float side = (k % 2 ? 1.0f : -1.0f) * rng.Range(2.2f, 4.0f);
                AddBox(world, piece, "MyDeadBox_1", {side, 0.5f, rng.Range(1.0f, kPieceLength - 1)}, {1, 1, 1});
            }
            for (int k = 0; k < pickupsPerPiece; ++k) {
                SceneObject* food = world.CreateObject("Food", piece);
                food->GetTransform().SetLocalPosition({rng.Range(-3.0f, 3.0f), 0.6f, rng.Range(0.5f, kPieceLength - 0.5f)});
                if (boxPickups) {
                    auto* b = food->AddComponent<BoxCollider>();
                    b->SetSize({0.8f, 0.8f, 0.8f});
                    b->SetTrigger(true);
                } else {
                    auto* s = food->AddComponent<SphereCollider>();
                    s->SetRadius(0.4f);
                    s->SetTrigger(true);
                }
            }
        }
        SceneObject* character = world.CreateObject("Character");
        controller = character->AddComponent<CharacterController>();
        controller->SetRadius(0.3f);
        controller->SetCenter({0, 1, 0});
        controller->SetSkinWidth(0.02f);
        Restart();
        // As in the game, some fixed steps have run before the run starts.
        for (int i = 0; i < 10; ++i) physics.FixedStep(kDt);
    }
    void Restart() {
        controller->GetTransform().SetPosition({0, 0.02f, kPieceLength * kPieces / 2});
        controller->Move({0, -0.2f, 0});
    }
    // One frame of running: forward at 5 units a second, falling at 10.
    void RunFrame() {
        controller->Move({0, -10 * kDt, 5 * kDt});
        if (controller->GetTransform().Position().z > kPieceLength * (kPieces - 1)) Restart();
    }

    World world;
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    CharacterController* controller = nullptr;
};

// The game's per-frame physics work for the runner: one move, then the wall ray steering it. The
// argument is the number of pickup volumes per road piece (0, or 15: 3,000 on the road).
void BM_MoveAndWallRay(benchmark::State& state) {
    Road road(int(state.range(0)));
    const uint32_t mask = Layers::Mask({"CameraRay"});
    RaycastHit hit;
    int64_t hits = 0;
    const benchgame::PerFrameClock clock;
    for (auto _ : state) {
        road.RunFrame();
        const Vec3 p = road.controller->GetTransform().Position();
        hits += road.physics.Raycast({p.x, 1, p.z}, {1, 0, 0}, 10, mask, hit);
    }
    clock.Report(state);
    if (hits != int64_t(state.iterations())) state.SkipWithError("the wall ray missed the right-hand wall");
    state.counters["colliders"] = double(road.physics.ColliderCount());
}
BENCHMARK(BM_MoveAndWallRay)->Arg(0)->Arg(15);

void BM_Move(benchmark::State& state) {
    Road road(int(state.range(0)));
    for (auto _ : state) road.RunFrame();
}
BENCHMARK(BM_Move)->Arg(0)->Arg(15);

// A move, then the fixed step: triggers against the moving controller (subtract BM_Move/15 for the step).
void BM_MoveThenFixedStep(benchmark::State& state) {
    Road road(15);
    for (auto _ : state) {
        road.RunFrame();
        road.physics.FixedStep(kDt);
        road.physics.AfterFixedStep(kDt);
    }
    state.counters["colliders"] = double(road.physics.ColliderCount());
}
BENCHMARK(BM_MoveThenFixedStep);

// Catching up after another collider moved (a pushed box, a tween): every collider's transform is checked.
void BM_SyncAfterAnotherColliderMoved(benchmark::State& state) {
    Road road(15);
    SceneObject* box = AddBox(road.world, nullptr, "MyPushBox", {0, 0.5f, 100}, {1, 1, 1});
    float z = 100;
    for (auto _ : state) {
        box->GetTransform().SetPosition({0, 0.5f, z += 1e-3f});
        road.physics.SyncTransforms();
    }
    state.counters["colliders"] = double(road.physics.ColliderCount());
}
BENCHMARK(BM_SyncAfterAnotherColliderMoved);

// Every pickup turning each frame (as food does) with the move and the fixed step. Sphere volumes ignore
// the turn; box volumes (argument 1) must follow it.
void BM_SpinningPickups(benchmark::State& state) {
    Road road(15, state.range(0) == 1);
    std::vector<Transform*> spinning;
    for (const auto& piece : road.world.Roots())
        for (const auto& child : piece->Children())
            if (child->Name() == "Food") spinning.push_back(&child->GetTransform());
    const Quat turn = EulerToQuat({0, 3, 0});
    for (auto _ : state) {
        state.PauseTiming();  // the turning is the game's work, not the physics'
        for (Transform* t : spinning) t->SetLocalRotation(t->LocalRotation() * turn);
        state.ResumeTiming();
        road.RunFrame();
        road.physics.FixedStep(kDt);
        road.physics.AfterFixedStep(kDt);
    }
    state.counters["spinning"] = double(spinning.size());
}
BENCHMARK(BM_SpinningPickups)->Arg(0)->Arg(1);

} // namespace
} // namespace mp

BENCHMARK_MAIN();
