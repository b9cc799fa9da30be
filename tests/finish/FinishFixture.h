// The real game scene brought to the end of stage 1: the runner set down just before the end plate; the
// scriptable ad network in the world's slot.
#pragma once
#include "FakeAdService.h"
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyFollowCamera.h"
#include "engine/audio/AudioSystem.h"
#include "finish/MyLamp.h"
#include "finish/MyLamps.h"
#include "finish/MySandBag.h"
#include "finish/MySuccessPanel.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mp::test {

class FinishFixture : public ::testing::Test {
protected:
    FinishFixture() {
        auto fake = std::make_unique<FakeAdService>();
        ads = fake.get();
        InstallFakes(*g.world, std::move(fake), std::make_unique<FakeBridge>());
        g.Frame();
        logic = MyGameLogic::Instance();
        runner = MyCharacterControl::Instance();
        ui = MainUI::Instance();
        bag = MySandBag::Instance();
        lamps = MyLamps::Instance();
        camera = MyFollowCamera::Instance();
        panel = ui->successPanel.Get();
    }

    // The end plate's place and the road's direction there.
    Vec3 EndPlant() const { return MyGameStage::Instance()->endPlant->GetTransform().Position(); }
    Vec3 RoadDirection() const { return MyGameStage::Instance()->endPlant->GetTransform().Forward(); }

    // Starts the run and sets the runner down 9.6 units before the end plate's centre, clear of the last food
    // (1.4 behind it) and 1.1 short of the plate's trigger.
    void StartNearTheEnd(int food) {
        g.Press("startBtn");
        logic->m_curStageFood = food;
        runner->GetTransform().SetPosition(EndPlant() - RoadDirection() * 9.6f);
    }
    // Runs until the runner stands at the fight point; false if it never gets there.
    bool WalkToTheFight(int food, double limit = 10) {
        StartNearTheEnd(food);
        for (int i = 0; i < static_cast<int>(limit * 60) && !runner->m_bAtFinish; ++i) g.Frame();
        return runner->m_bAtFinish;
    }
    // A tap anywhere on the 3D view: down this frame, up the next.
    void Tap() {
        g.PointerDown({0.5f, 0.45f});
        g.Frame();
        g.PointerUp();
        g.Frame();
    }
    // Frames until the condition holds; false if it never does within `limit` seconds.
    template <class F>
    bool RunUntil(F done, double limit) {
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (done()) return true;
            g.Frame();
        }
        return done();
    }
    std::vector<std::string> Sounds() { return g.world->System<AudioSystem>().TakeSounds(); }
    static int Count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
    // Children of an object made from the template of that name.
    static int ChildrenNamed(const SceneObject& parent, const std::string& name) {
        int n = 0;
        for (const auto& c : parent.Children())
            if (c->Name() == name + "(Clone)" && !c->IsDestroyed()) ++n;
        return n;
    }
    float BagHeight() const { return bag->GetTransform().LocalPosition().y; }
    // Launches the bag as the finisher does, for the food given, and lets it fly to its end.
    void Fly(int food, double limit = 30) {
        logic->m_curStageFood = food;
        bag->FlySandBag();
        RunUntil([&] { return !bag->bFly(); }, limit);
    }

    GameWorld g;
    MyGameLogic* logic = nullptr;
    MyCharacterControl* runner = nullptr;
    MainUI* ui = nullptr;
    MySandBag* bag = nullptr;
    MyLamps* lamps = nullptr;
    MyFollowCamera* camera = nullptr;
    MySuccessPanel* panel = nullptr;
    FakeAdService* ads = nullptr;
};

} // namespace mp::test
