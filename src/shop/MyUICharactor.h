// The shop's preview figure: wears the skins in use when the shop opens, then whatever the player taps.
#pragma once
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>

class MyUICharactor : public mp::Component {
    MP_COMPONENT(MyUICharactor)
public:
    mp::Ref<mp::SceneObject> hairTransform;  // the head point that carries the hair model
    mp::Ref<mp::SceneObject> m_curHair;
    std::string m_curHairName;
    std::string m_curClothes;
    std::string m_curPants;
    std::string m_curShoes;
    std::shared_ptr<mp::Material> m_clothes, m_pants, m_shoes;

    template <class V>
    void Fields(V& v) {
        v("hairTransform", hairTransform);
        v("m_curHairName", m_curHairName);
        v("m_curClothes", m_curClothes);
        v("m_curPants", m_curPants);
        v("m_curShoes", m_curShoes);
    }

    void OnCreate() override;
    // Each opening of the shop undoes the last try-ons.
    void OnEnable() override;

    void UpdateHair(const std::string& skinName);
    void UpdateClothes(const std::string& skinName);
    void UpdatePants(const std::string& skinName);
    void UpdateShoes(const std::string& skinName);
};
