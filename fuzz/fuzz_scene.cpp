// Fuzz target: a scene file read by the scene loader, checked for what the game needs, built and torn down.
// It is not woken: the game's components trust the references a valid scene gives them.
#include "FuzzSupport.h"

#include "engine/assets/JsonText.h"
#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"

using namespace mp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const Json scene = ParseJsonText(fuzz::AsText(data, size), error);
    if (scene.is_discarded()) return 0;
    World world;
    fuzz::UseAssets();
    try {
        SceneLoader::BuildScene(world, scene, "fuzz.json");
        SceneLoader::CheckRequired(world, "fuzz.json");
    } catch (const LoadError&) {
    }
    return 0;
}
