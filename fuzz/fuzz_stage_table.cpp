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
    const int stages = std::min(stage->stageCount(), 3);
    // Stage 0 and one past the end ask for stages the table lacks.
    for (int n = 0; n <= stages + 1; ++n) stage->GenStage(n);
    world.Step(1.0f / 60);
    world.EndOfFrame();
    stage->ClearRoads();
    for (SceneObject* o : {holder, end, finish}) world.DestroyNow(o);
    world.EndOfFrame();
    return 0;
}
