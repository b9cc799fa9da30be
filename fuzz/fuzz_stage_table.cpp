// Fuzz target: a stage table as the road builder reads it, each of its first stages laid out with the packaged pieces.
#include "FuzzSupport.h"

#include "engine/scene/World.h"
#include "level/MyGameStage.h"

#include <algorithm>

using namespace mp;

namespace {
// One world for the whole run keeps the pieces' templates cached; only the table is read again.
World* g_world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_world = new World();  // lives for the whole run
    fuzz::UseAssets(fuzz::Scratch() / "stage");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = *g_world;
    fuzz::WriteFile(fuzz::Scratch() / "stage" / "Configs" / "stage.json", fuzz::AsText(data, size));
    AssetDatabase::Get().Forget<TextAsset>("Configs/stage");
    SceneObject* holder = world.CreateObject("GameStage");
    SceneObject* end = world.CreateObject("EndPlant");
    SceneObject* finish = world.CreateObject("FinishPlant");
    auto* stage = holder->AddComponent<MyGameStage>();
    stage->endPlant = Ref<SceneObject>(end);
    stage->finishPlant = Ref<SceneObject>(finish);
    // Laying out a road is the costly part: one of the first three stages, picked by the input's length, and a
    // stage the table lacks (below it or past its end by turns; both build stage 1 again). Every stage entry is
    // still read and checked when the table loads.
    const int stages = stage->stageCount();
    if (stages > 0) stage->GenStage(1 + static_cast<int>(size / 2 % static_cast<size_t>(std::min(stages, 3))));
    stage->GenStage(size % 2 == 0 ? 0 : stages + 1);
    world.Step(1.0f / 60);
    world.EndOfFrame();
    stage->ClearRoads();
    for (SceneObject* o : {holder, end, finish}) world.DestroyNow(o);
    world.EndOfFrame();
    return 0;
}
