// Fuzz target: a stage table as the road builder reads it, each of its first stages laid out with the packaged pieces.
#include "FuzzSupport.h"

#include "engine/scene/World.h"
#include "level/MyGameStage.h"

#include <algorithm>

using namespace mp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto overlay = fuzz::Scratch() / "stage";
    fuzz::WriteFile(overlay / "Configs" / "stage.json", fuzz::AsText(data, size));
    World world;
    fuzz::UseAssets(overlay);
    SceneObject* holder = world.CreateObject("GameStage");
    SceneObject* end = world.CreateObject("EndPlant");
    SceneObject* finish = world.CreateObject("FinishPlant");
    auto* stage = holder->AddComponent<MyGameStage>();
    stage->endPlant = Ref<SceneObject>(end);
    stage->finishPlant = Ref<SceneObject>(finish);
    const int stages = std::min(stage->stageCount(), 4);
    // Stage 0 and one past the end ask for stages the table lacks.
    for (int n = 0; n <= stages + 1; ++n) stage->GenStage(n);
    world.Step(1.0f / 60);
    world.EndOfFrame();
    return 0;
}
