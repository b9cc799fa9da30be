// One multiplier lamp of the column: lights once when the rising sandbag reaches it.
#pragma once
#include "engine/fx/TextMesh.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

class MyLamp : public mp::Component {
    MP_COMPONENT(MyLamp)
public:
    static constexpr float REACH = 4;  // a lamp lights once it is at most this far above the bag's root

    mp::Ref<mp::MeshRenderer> meshRenderer;
    mp::Ref<mp::TextMesh> numberTxt;
    // 0: the unlit look; k + 1: the lit look of lamp k.
    std::vector<std::shared_ptr<mp::Material>> materials;
    int m_index = 0;
    float m_value = 1;
    bool m_bLighted = false;

    template <class V>
    void Fields(V& v) {
        v("meshRenderer", meshRenderer);
        v("numberTxt", numberTxt);
        v("materials", materials);
        v("m_index", m_index);
        v("m_value", m_value);
        v("m_bLighted", m_bLighted);
    }

    void SetLampValue(int idx);
    void Reset();
    // The lighting check.
    void Update() override;

    // "x" and the value in its shortest decimal form: x1, x1.5, x20.
    static std::string ValueText(float value);

private:
    void ShowMaterial(int index);
};
