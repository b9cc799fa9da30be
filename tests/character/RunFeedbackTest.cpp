// What a hit, a bump and a bite show on the real scene: the smashed obstacle's pieces, the floating food
// number, the board's shudder and the pickup flying into the mouth; none of it touches the game's values.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/SceneLoader.h"
#include "engine/fx/Debris.h"
#include "engine/fx/TextMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshRenderer.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {

// Drives the runner's contact handlers and the food logic on the full game scene, then looks up
// the short-lived effect objects by name to check how they start, move and vanish. Contacts are
// handed over by the tests, so a moment can be staged without steering the runner into it. The
// effects play only as frames advance, so each test records the resting state, triggers the
// effect, samples it part-way and samples it again after it should have ended. Food and the run
// flag are plain fields that the tests set directly to stage a case.
class RunFeedbackTest : public ::testing::Test {
protected:
    RunFeedbackTest() {
        g.Frame();
        runner = MyCharacterControl::Instance();
        logic = MyGameLogic::Instance();
        runner->StartRun();
        g.Frame();
    }
    // A packaged road element standing a little ahead of the runner.
    SceneObject* Ahead(const std::string& path, float z = 1.5f) {
        SceneObject* o = SceneLoader::Instantiate(*g.world, path);
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // template is only recorded here and null is returned. Callers assert on the result before
        // using it.
        EXPECT_NE(o, nullptr) << path;
        if (o) o->GetTransform().SetPosition(runner->GetTransform().Position() + Vec3(0, 0, z));
        return o;
    }
    // Builds the contact that the controller would report for a head-on hit: the normal points
    // along -z, back at the runner. The collider may sit on a child of the touched object, hence
    // the search through the children.
    void Touch(SceneObject* o) {
        ControllerColliderHit hit;
        hit.gameObject = o;
        hit.collider = o->GetComponentInChildren<Collider>();
        hit.controller = runner->m_characterController.Get();
        hit.normal = {0, 0, -1};
        runner->OnControllerColliderHit(hit);
    }
    // Every object of that name anywhere in the scene.
    std::vector<SceneObject*> Named(const std::string& name) {
        // Walks the hierarchy with an explicit stack, skipping destroyed objects as matches but
        // still visiting their children. The order of matches follows the stack, not the scene, so
        // callers check for a count of one before they use the first.
        std::vector<SceneObject*> out;
        std::vector<SceneObject*> stack;
        for (const auto& root : g.world->Roots()) stack.push_back(root.get());
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (o->Name() == name && !o->IsDestroyed()) out.push_back(o);
            for (const auto& c : o->Children()) stack.push_back(c.get());
        }
        return out;
    }

    // Owns the scene; the two pointers below only borrow objects from it.
    test::GameWorld g;
    MyCharacterControl* runner = nullptr;
    MyGameLogic* logic = nullptr;
};

} // namespace

TEST_F(RunFeedbackTest, ASmashedObstacleLeavesItsPiecesFlyingForAMoment) {
    const struct {
        const char* path;
        const char* tagged;  // the object the runner touches, under the template's root ("" for the root)
        bool angry;
    } cases[] = {
        {"Elements/Obstacles/DeadBox1", "", true},   {"Elements/Obstacles/DeadBox2", "", false},
        {"Elements/Obstacles/RotateBox", "Bar", false}, {"Elements/Obstacles/Board", "", true},
        {"Elements/Obstacles/LiftingBox", "HammerL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases share one scene, so the run flag, the anger and the food are put back before
        // each smash, whatever the last one did to them.
        runner->m_bStart = true;
        runner->m_bAngry = c.angry;
        logic->m_curStageFood = 300;
        SceneObject* root = Ahead(c.path);
        ASSERT_NE(root, nullptr);
        // A smash may destroy the obstacle itself: only a live one is cleared away below.
        const Ref<SceneObject> placed(root);
        SceneObject* touched = *c.tagged ? root->Find(c.tagged) : root;
        ASSERT_NE(touched, nullptr);
        // Read before the contact, since a smash may destroy the touched object.
        const Vec3 was = touched->GetTransform().Position();
        Touch(touched);
        std::vector<SceneObject*> remains = Named("Remains");
        ASSERT_EQ(remains.size(), 1u) << "one set of pieces for the one smash";
        Debris* pieces = remains[0]->GetComponent<Debris>();
        ASSERT_NE(pieces, nullptr);
        ASSERT_FALSE(pieces->Pieces().empty());
        EXPECT_EQ(remains[0]->GetComponentInChildren<Collider>(), nullptr) << "only seen: nothing to run into";
        float nearest = 1e9f;
        // Only the closest piece has to start within 2.5 units; the others may begin farther off.
        for (const auto& p : pieces->Pieces()) nearest = std::min(nearest, glm::length(p.position - was));
        EXPECT_LT(nearest, 2.5f) << "they start where the obstacle stood";
        const float runnerZ = runner->GetTransform().Position().z;
        g.Seconds(0.4);
        float meanZ = 0;
        // Each piece adds its share of the mean: two pieces at z 4 and 6 add 2 and 3, giving 5.
        // The mean lets a stray piece fall behind as long as the whole set moves forward.
        for (const auto& p : pieces->Pieces()) meanZ += p.position.z / float(pieces->Pieces().size());
        EXPECT_GT(meanZ, was.z + 0.5f) << "thrown away from the runner";
        EXPECT_GT(meanZ, runnerZ);
        // Together with the 0.4 s above this makes 1.2 s. The set must outlive the first wait,
        // since its pieces are read after it, and be gone after the second, so the next case again
        // finds only its own.
        g.Seconds(0.8);
        EXPECT_TRUE(Named("Remains").empty()) << "gone within a second or so";
        g.world->DestroyNow(placed.Get());
    }
}

TEST_F(RunFeedbackTest, AFoodChangeFloatsItsNumberBesideTheHead) {
    runner->m_bStart = false;  // held at the start, so no pickup of the road feeds it meanwhile
    // The label shows the change that took effect, not the one asked for. From 445 a gain of 10
    // shows +5, because food stops at 450, and from 30 a loss of 50 shows -30, because it stops at
    // 0. At 450 nothing changes, so no label appears.
    const struct {
        int food, change;
        const char* shown;  // null: nothing
    } cases[] = {{200, 10, "+10"}, {300, -80, "-80"}, {445, 10, "+5"}, {450, 10, nullptr}, {30, -50, "-30"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Written straight to the field, since going through ChangeStageFood would float a number
        // of its own.
        logic->m_curStageFood = c.food;
        logic->ChangeStageFood(c.change);
        std::vector<SceneObject*> labels = Named("FoodChange");
        if (!c.shown) {
            EXPECT_TRUE(labels.empty());
            continue;
        }
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->Parent(), &runner->Owner()) << "it goes along with the runner";
        auto* text = labels[0]->GetComponent<TextMesh>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.shown);
        EXPECT_TRUE(text->faceCamera);
        EXPECT_GT(labels[0]->GetTransform().Position().y, runner->GetTransform().Position().y + 1.0f) << "up by the head";
        EXPECT_EQ(text->color.r > text->color.b, true) << "warm colours, never the green of sickness";
        g.Seconds(1.2);
        EXPECT_TRUE(Named("FoodChange").empty()) << "short: gone after a second";
    }
}

TEST_F(RunFeedbackTest, ABoardBumpShuddersItsPanelsButNotItsCollider) {
    SceneObject* board = Ahead("Elements/Obstacles/Board", 0.8f);
    ASSERT_NE(board, nullptr);
    g.Frame();
    SceneObject* panel = board->Find("Panel");
    ASSERT_NE(panel, nullptr);
    // Resting poses, taken before the contact, for comparing during the bump and after it.
    const Vec3 boardAt = board->GetTransform().Position(), panelAt = panel->GetTransform().LocalPosition();
    const Vec3 hipsScale = runner->m_hips->GetTransform().LocalScale();
    Touch(board);
    for (int i = 0; i < 4; ++i) g.Frame();
    EXPECT_GT(glm::length(panel->GetTransform().LocalPosition() - panelAt), 0.01f) << "the panel shudders";
    EXPECT_NE(runner->m_hips->GetTransform().LocalScale(), hipsScale) << "the runner squashes against it";
    EXPECT_EQ(board->GetTransform().Position(), boardAt) << "the collider's object never moves";
    // Held at the board, touching every frame: one bump plays out, not one per frame.
    for (int i = 0; i < 15; ++i) {
        Touch(board);
        g.Frame();
    }
    // The contact was reported 16 times, once before the first frames and 15 times in the loop, so
    // a bump per contact would leave more than one set here.
    EXPECT_EQ(Named("bump(Clone)").size(), 1u) << "one set of stars per bump";
    EXPECT_EQ(logic->m_curStageFood, 200);
    EXPECT_TRUE(runner->m_bStart);
    EXPECT_TRUE(board->GetComponent<Collider>()->IsActiveAndEnabled()) << "still blocking";
    // Once the runner stops pushing at it, board and runner settle exactly back.
    runner->m_bStart = false;
    g.Seconds(0.5);
    // Compared exactly, not within a tolerance: the shudder has to end on the resting pose itself,
    // or repeated bumps could let the panel drift.
    EXPECT_EQ(panel->GetTransform().LocalPosition(), panelAt);
    EXPECT_EQ(runner->m_hips->GetTransform().LocalScale(), hipsScale);
}

TEST_F(RunFeedbackTest, AnEatenPickupDartsIntoTheMouth) {
    // Ahead but out of reach, so the pickup is eaten once, by this contact.
    SceneObject* food = Ahead("Elements/Food", 4.0f);
    ASSERT_NE(food, nullptr);
    const MeshRenderer* shown = nullptr;
    // The template may hold several models; the last active one found is taken as the one on show.
    for (MeshRenderer* r : food->GetComponentsInChildren<MeshRenderer>())
        if (r->IsActiveAndEnabled()) shown = r;
    ASSERT_NE(shown, nullptr);
    const Vec3 from = shown->GetTransform().Position();
    const float shownScale = shown->GetTransform().LossyScale().x;  // the pickup is gone once eaten
    runner->OnTriggerEnter(*food->GetComponent<Collider>());
    std::vector<SceneObject*> bites = Named("Bite");
    ASSERT_EQ(bites.size(), 1u);
    const MeshRenderer* bite = bites[0]->GetComponent<MeshRenderer>();
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(bite->mesh, shown->mesh) << "the very model that was shown";
    EXPECT_NEAR(glm::length(bites[0]->GetTransform().Position() - from), 0.0f, 1e-3f) << "starting where it was";
    EXPECT_EQ(bites[0]->Parent(), &runner->Owner()) << "flying along with the runner";
    // The mouth, in the runner's own space: up at the head, a little in front.
    const Vec3 mouth(0, 1.4f, 0.3f);
    // Measured in the runner's own space, because the bite is its child and the runner's forward
    // motion would distort world distances.
    const float start = glm::length(bites[0]->GetTransform().LocalPosition() - mouth);
    // The reference turns false once the object is destroyed, which a raw pointer could not tell.
    Ref<SceneObject> biteRef(bites[0]);
    for (int i = 0; i < 7; ++i) g.Frame();
    ASSERT_TRUE(biteRef);
    // A fifth of the way must be covered by now: from 2 units off, the bite has to be nearer than
    // 1.6.
    EXPECT_LT(glm::length(biteRef->GetTransform().LocalPosition() - mouth), start * 0.8f) << "on its way to the mouth";
    EXPECT_LT(biteRef->GetTransform().LocalScale().x, shownScale) << "and shrinking";
    g.Seconds(0.3);
    EXPECT_FALSE(biteRef) << "swallowed";
    EXPECT_EQ(logic->m_curStageFood, 210);
}

TEST_F(RunFeedbackTest, TheFoodBarBouncesWithEachChangeAndSettlesBack) {
    MainUI* ui = MainUI::Instance();
    ui->ShowFoodPanel(true);
    g.Frame();
    SceneObject* panel = ui->foodPanel.Get();
    ASSERT_NE(panel, nullptr);
    const Vec3 rest = panel->GetTransform().LocalScale();
    // One gain and one loss, in the same scene; each bounce must settle before the next change, so
    // the resting scale holds for both.
    for (int change : {10, -80}) {
        SCOPED_TRACE(change);
        logic->ChangeStageFood(change);
        for (int i = 0; i < 3; ++i) g.Frame();
        EXPECT_NE(panel->GetTransform().LocalScale(), rest) << "bouncing";
        g.Seconds(0.5);
        EXPECT_EQ(panel->GetTransform().LocalScale(), rest) << "and back to its size";
    }
    // Food that cannot go higher moves nothing.
    logic->m_curStageFood = 450;
    // The field was set behind the bar's back, so the bar is brought up to date and given half a
    // second to settle. Movement seen after the next change could then come only from that change.
    ui->UpdateFoodValue();
    g.Seconds(0.5);
    logic->ChangeStageFood(10);
    for (int i = 0; i < 3; ++i) g.Frame();
    EXPECT_EQ(panel->GetTransform().LocalScale(), rest);
}
