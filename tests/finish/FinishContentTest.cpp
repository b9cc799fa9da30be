// The finish's packaged content: effects that clear themselves away, the bag's clips, the lamp and the coin.
#include "FinishFixture.h"

#include "engine/anim/AnimationClip.h"
#include "engine/assets/SceneLoader.h"
#include "engine/fx/ParticleEmitter.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace mp;

namespace {
// Loads the finish's packaged templates and clips into the real game scene and checks them as the
// running game would use them. One test lets effects play until they delete themselves, one plays
// the bag's clips and looks at the pose they leave, and one instantiates the lamp and the coin and
// checks the components their code reads. The tests share nothing beyond the scene that the
// fixture builds afresh for each.
class FinishContentTest : public test::FinishFixture {};
} // namespace

TEST_F(FinishContentTest, EveryFinishEffectPlaysAndRemovesItself) {
    for (const char* name : {"punch_normal", "punch_ready", "shenglong_bj", "Max_gold"}) {
        SCOPED_TRACE(name);
        auto effect = LoadAsset<TemplateAsset>(std::string("Effects/") + name);
        ASSERT_TRUE(effect);
        Ref<SceneObject> shown(SceneLoader::Instantiate(*g.world, *effect, nullptr, false));
        ASSERT_TRUE(shown);
        EXPECT_NE(shown->GetComponentInChildren<ParticleEmitter>(), nullptr);
        g.Seconds(0.2);
        // A Ref turns false once its object is destroyed, so it can be tested safely even after
        // the effect has deleted itself.
        EXPECT_TRUE(shown) << "still playing";
        g.Seconds(5);
        EXPECT_FALSE(shown) << "gone once played";
    }
}

TEST_F(FinishContentTest, TheBagsClipsAreOnceAndEndUpright) {
    for (const char* name : {"punch", "punchback"}) {
        SCOPED_TRACE(name);
        AnimationState* state = bag->sandbagAni->State(name);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->wrapMode, WrapMode::Once);
        bag->PlayAni(name);
        // The extra half second runs past the clip's end, so the pose checked is the one left
        // behind, not a frame of the motion.
        g.Seconds(state->Length() + 0.5);
        const Transform& model = bag->sandbagRigidBody->Owner().Children().front()->GetTransform();
        EXPECT_LT(glm::length(model.LocalEulerAngles()), 0.01f);
        EXPECT_LT(glm::length(model.LocalScale() - Vec3(1)), 1e-3f);
    }
}

TEST_F(FinishContentTest, TheLampTemplateAndTheCoinCarryWhatTheirCodeNeeds) {
    auto lamp = LoadAsset<TemplateAsset>("Elements/MyLamp");
    ASSERT_TRUE(lamp);
    SceneObject* o = SceneLoader::Instantiate(*g.world, *lamp, nullptr, false);
    MyLamp* component = o->GetComponent<MyLamp>();
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->meshRenderer);
    EXPECT_TRUE(component->numberTxt);
    ASSERT_EQ(component->materials.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(component->materials[i]) << i;
        // Compares each of the 780 pairs, so two looks sharing a colour fail with both indices
        // printed.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(component->materials[i]->color, component->materials[j]->color) << i << " " << j;
    }

    auto coin = LoadAsset<TemplateAsset>("Effects/GoldImage");
    ASSERT_TRUE(coin);
    SceneObject* c = SceneLoader::Instantiate(*g.world, *coin, &ui->Owner(), false);
    EXPECT_NE(c->GetComponent<RectTransform>(), nullptr);
    ASSERT_NE(c->GetComponent<Image>(), nullptr);
    EXPECT_TRUE(c->GetComponent<Image>()->sprite);
    EXPECT_EQ(c->Layer(), Layers::NameToLayer("UI"));
}
