// The column of 39 multiplier lamps above the sandbag, and the chest at its top.
#pragma once
#include "game/SingletonComponent.h"

#include <vector>

class MyLamp;

class MyLamps : public mp::SingletonComponent<MyLamps> {
    MP_COMPONENT(MyLamps)
public:
    static constexpr int LAMP_COUNT = 39;
    static constexpr float LAMP_SPACING = 2.2f;

    mp::Vec3 startPos{0, 0, 0};  // local place of the lowest lamp
    mp::Ref<mp::SceneObject> chestGZ;
    std::vector<mp::Ref<MyLamp>> m_listLamps;
    mp::Vec3 chestGZPos{0, 0, 0};
    bool bInitPos = false;

    template <class V>
    void Fields(V& v) {
        v("startPos", startPos);
        v("chestGZ", chestGZ);
        v("chestGZPos", chestGZPos);
        v("bInitPos", bInitPos);
    }

    void OnStart() override { InitLamps(); }
    void AddToDump(nlohmann::json& section) override;

    void InitLamps();
    void ResetLamps();
    void ChestOpen();
};
