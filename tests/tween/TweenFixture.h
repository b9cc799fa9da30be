// The tween tests' fixture: a world with the tween library set up as the game does, stepped by fixed
// frames of 1/60 s, and a few helpers to make objects and read values.
#pragma once
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenShortcuts.h"

#include <gtest/gtest.h>

namespace mp::test {

inline constexpr float kDt = 1.0f / 60.0f;

// A stand-in for an interface widget: a component with a colour and a value, tweened through the
// generic API the way the UI code's helpers do it.
class FakeWidget : public Component {
    MP_COMPONENT(FakeWidget)
public:
    Color color = Color::White();
    float value = 0;
    Vec2 anchoredPosition{0, 0};
};

// The three-line helpers the header promises, written as the UI engineer would.
inline Tween& DOFade(FakeWidget& w, float alpha, float duration) {
    return Tweens(w.GetWorld()).To<float>(w, [&w] { return w.color.a; }, [&w](float a) { w.color.a = a; }, alpha, duration);
}
inline Tween& DOColor(FakeWidget& w, Color color, float duration) {
    return Tweens(w.GetWorld()).To<Color>(w, [&w] { return w.color; }, [&w](Color c) { w.color = c; }, color, duration);
}
inline Tween& DOAnchorPosX(FakeWidget& w, float x, float duration) {
    return Tweens(w.GetWorld()).To<float>(w, [&w] { return w.anchoredPosition.x; }, [&w](float v) { w.anchoredPosition.x = v; }, x, duration);
}

class TweenTest : public ::testing::Test {
protected:
    TweenTest() { tweens.Init(/*recycle=*/true, /*safeMode=*/true); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    SceneObject& Make(const char* name = "box", Vec3 localPosition = Vec3(0)) {
        SceneObject* o = world.CreateObject(name);
        o->GetTransform().SetLocalPosition(localPosition);
        return *o;
    }
    Transform& MakeTransform(const char* name = "box", Vec3 localPosition = Vec3(0)) {
        return Make(name, localPosition).GetTransform();
    }

    World world;
    TweenManager& tweens = Tweens(world);
};

} // namespace mp::test
