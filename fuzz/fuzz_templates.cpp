// Fuzz target: every kind of asset a designer or a mod may supply. The first byte picks the kind (template,
// mesh, clip, material, sound); a template is instantiated and its world stepped, so what it sets reaches
// physics, culling and the components.
#include "FuzzSupport.h"

#include "engine/anim/AnimationClip.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/World.h"

using namespace mp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view body = fuzz::AsText(data + 1, size - 1);
    const auto dir = fuzz::Scratch() / "templates";
    World world;
    world.Time().fixedDeltaTime = 1.0f / 60;
    fuzz::UseAssets();
    switch (data[0] % 5) {
    case 0: {
        const auto file = dir / "Fuzz.json";
        fuzz::WriteFile(file, body);
        auto asset = TemplateAsset::LoadFromFile(file, "Elements/Fuzz");
        if (!asset) return 0;
        SceneObject* parent = world.CreateObject("Road");
        SceneLoader::Instantiate(world, *asset, parent, true);
        SceneLoader::Instantiate(world, *asset, Vec3(3, 0, 40), Quat(1, 0, 0, 0), nullptr);
        for (int i = 0; i < 3; ++i) {
            world.Step(1.0f / 60);
            world.EndOfFrame();
        }
        break;
    }
    case 1: {
        const auto file = dir / "Fuzz.mesh.json";
        fuzz::WriteFile(file, body);
        Mesh::LoadFromFile(file, "Fuzz");
        break;
    }
    case 2: {
        const auto file = dir / "Fuzz.anim.json";
        fuzz::WriteFile(file, body);
        AnimationClip::LoadFromFile(file, "Fuzz");
        break;
    }
    case 3: {
        const auto file = dir / "Fuzz.mat.json";
        fuzz::WriteFile(file, body);
        Material::LoadFromFile(file, "Fuzz");
        break;
    }
    case 4: {
        const auto file = dir / "Fuzz.wav";
        fuzz::WriteFile(file, body);
        AudioClip::LoadFromFile(file, "Fuzz");
        break;
    }
    }
    return 0;
}
