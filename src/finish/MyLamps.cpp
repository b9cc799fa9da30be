// The lamp column: built once from the lamp template, reset with every stage; the chest opens at the top.
#include "finish/MyLamps.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "finish/MyLamp.h"

using namespace mp;

// Builds a column of lamps under this object, numbers them from 0 upward, and moves the chest when
// it opens. InitLamps runs from OnStart and fills m_listLamps, which ResetLamps and AddToDump
// later walk. ChestOpen saves the chest's resting place before its first move, and ResetLamps uses
// that to put it back.
MP_REGISTER_COMPONENT(MyLamps);

void MyLamps::InitLamps() {
    auto lamp = LoadAsset<TemplateAsset>("Elements/MyLamp");
    if (!lamp) return;
    for (int k = 0; k < LAMP_COUNT; ++k) {
        SceneObject* o = SceneLoader::Instantiate(GetWorld(), *lamp, &Owner(), false);
        if (!o) continue;
        o->SetName("Lamp_" + std::to_string(k));
        // Lamp 0 stands on startPos and lamp 38 stands 38 * 2.2 = 83.6 above it.
        o->GetTransform().SetLocalPosition(startPos + Vec3(0, 1, 0) * (static_cast<float>(k) * LAMP_SPACING));
        MyLamp* component = o->GetComponent<MyLamp>();
        if (!component) continue;
        component->SetLampValue(k);
        m_listLamps.emplace_back(component);
    }
}

void MyLamps::ChestOpen() {
    SceneObject* chest = chestGZ.Get();
    if (!chest) return;
    Transform& t = chest->GetTransform();
    // Saved only once, because a later opening could find the chest already moved and store the
    // wrong resting place.
    if (!bInitPos) {
        chestGZPos = t.LocalPosition();
        bInitPos = true;
    }
    if (auto effect = LoadAsset<TemplateAsset>("Effects/Max_gold"))
        if (SceneObject* e = SceneLoader::Instantiate(GetWorld(), *effect, &Owner(), false))
            e->GetTransform().SetPosition(t.Position() + Vec3(0, 2.5f, 0));
    DOLocalMove(t, t.LocalPosition() + Vec3(0, 30, 15), 2).SetEase(Ease::OutBack);
}

void MyLamps::ResetLamps() {
    // While bInitPos is false no resting place has been saved, so the chest is left alone.
    if (bInitPos)
        if (SceneObject* chest = chestGZ.Get()) {
            DOKill(*chest);  // an opening still under way would carry it off again
            chest->GetTransform().SetLocalPosition(chestGZPos);
        }
    for (auto& lamp : m_listLamps)
        if (MyLamp* l = lamp.Get()) l->Reset();
}

void MyLamps::AddToDump(nlohmann::json& section) {
    int lit = 0, highest = -1;
    for (size_t i = 0; i < m_listLamps.size(); ++i)
        if (const MyLamp* l = m_listLamps[i].Get(); l && l->m_bLighted) {
            ++lit;
            // This is an index into m_listLamps; it falls behind the lamp's value if InitLamps
            // skipped a lamp.
            highest = static_cast<int>(i);
        }
    section["count"] = m_listLamps.size();
    section["lit"] = lit;
    section["highestLit"] = highest;
    if (SceneObject* chest = chestGZ.Get()) section["chestPosition"] = FieldCodec<Vec3>::Write(chest->GetTransform().LocalPosition());
}
