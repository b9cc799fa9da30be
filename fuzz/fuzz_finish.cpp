// Fuzz target: the finish of the real game with a lamp template or sandbag settings a designer or a mod may
// supply. Byte 0 picks the kind (even: the rest is the lamp template; odd: a JSON object of the sandbag's
// fields, set as --set would) and, shifted right once, the food the runner brings; the column is built from
// the lamp template, the bag is punched up it and the frames run until it has come down.
#include "FuzzSupport.h"

#include "engine/assets/JsonText.h"
#include "finish/MyLamp.h"
#include "finish/MyLamps.h"
#include "finish/MySandBag.h"
#include "game/MyGameLogic.h"

using namespace mp;

namespace {
World* g_world = nullptr;
// The bag's fields as the scene sets them, put back before every input.
struct BagDefaults {
    float flyspeed = 0, maxFlyHight = 0;
    decltype(MySandBag::sandbagAni) sandbagAni;
    decltype(MySandBag::sandbagRigidBody) sandbagRigidBody;
} g_defaults;
const char* const kLampTemplate = "Elements/MyLamp";

void Frame(float dt) { fuzz::Frame(*g_world, dt); }

void RestoreBag(MySandBag& bag) {
    bag.flyspeed = g_defaults.flyspeed;
    bag.maxFlyHight = g_defaults.maxFlyHight;
    bag.sandbagAni = g_defaults.sandbagAni;
    bag.sandbagRigidBody = g_defaults.sandbagRigidBody;
    bag.m_bPunchScale = false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_world = fuzz::LoadGame("finish");
    const World::Scope scope(*g_world);
    const MySandBag* bag = MySandBag::Instance();
    g_defaults.flyspeed = bag->flyspeed;
    g_defaults.maxFlyHight = bag->maxFlyHight;
    g_defaults.sandbagAni = bag->sandbagAni;
    g_defaults.sandbagRigidBody = bag->sandbagRigidBody;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const World::Scope scope(*g_world);
    const std::string_view body = fuzz::AsText(data + 1, size - 1);
    MySandBag* bag = MySandBag::Instance();
    MyLamps* lamps = MyLamps::Instance();
    RestoreBag(*bag);
    if (data[0] % 2 == 0) {
        fuzz::WriteFile(fuzz::Scratch() / "finish" / "Elements" / "MyLamp.json", body);
        AssetDatabase::Get().Forget<TemplateAsset>(kLampTemplate);
        for (const auto& ref : lamps->m_listLamps)
            if (MyLamp* lamp = ref.Get()) g_world->DestroyNow(&lamp->Owner());
        lamps->m_listLamps.clear();
        lamps->InitLamps();
    } else {
        std::string error;
        const Json fields = ParseJsonText(body, error);
        if (fields.is_object())
            for (auto it = fields.begin(); it != fields.end(); ++it)
                fuzz::TrySet(*g_world, "FinishPlant/SandBag/MySandBag." + it.key(), it->dump());
    }
    lamps->ResetLamps();
    bag->SetPosition(bag->GetTransform().Position());
    MyGameLogic::Instance()->m_curStageFood = (data[0] >> 1) * 8;
    bag->FlySandBag();
    // At most ten seconds of game time: the bag rises for six at most.
    for (int i = 0; i < 100 && bag->bFly(); ++i) Frame(0.1f);
    Frame(0.1f);
    nlohmann::json section;
    lamps->AddToDump(section);
    bag->AddToDump(section);
    return 0;
}
