// The real interface on every screen shape from 9:21 to 16:9 (and a phone with a notch and a gesture bar):
// on each screen of the game, its blocks (with the run's rows where the run screen stays shown beneath) lie
// inside the safe area and apart from each other, what belongs in a window stays inside its rim, and no text
// is cut by its rectangle; the run's rows leave the lamp column's top in view. Text is measured with the
// renderer's own fonts, so this runs where a display is.
#include "GameWorld.h"
#include "RenderFixture.h"

#include "character/MyCharacterControl.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "finish/MyLamp.h"
#include "finish/MyLamps.h"
#include "finish/MySandBag.h"
#include "finish/MySuccessPanel.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#ifdef MP_HAVE_SDL
#include "platform/sdl/UiPass.h"
#endif

#include <functional>
#include <sstream>

using namespace mp;

#ifdef MP_HAVE_SDL
namespace {

struct Shape {
    const char* name;
    Vec2 size;
    Vec4 insets;  // left, bottom, right, top
};
const Shape kShapes[] = {
    {"9x21", {1080, 2520}, {0, 0, 0, 0}},
    {"9x16", {1080, 1920}, {0, 0, 0, 0}},
    {"3x4", {1080, 1440}, {0, 0, 0, 0}},
    {"16x9", {1920, 1080}, {0, 0, 0, 0}},
    {"4x3Landscape", {1440, 1080}, {0, 0, 0, 0}},
    {"9x19_5WithNotch", {1080, 2340}, {0, 48, 0, 132}},
    {"16x9TurnedNotch", {2340, 1080}, {132, 0, 48, 0}},
};

// Screen points and rectangles gathered into their bounding box.
struct Bounds {
    bool empty = true;
    Vec2 lo{0, 0}, hi{0, 0};
    void Add(Vec2 p) {
        lo = empty ? p : glm::min(lo, p);
        hi = empty ? p : glm::max(hi, p);
        empty = false;
    }
    void Add(const Rect& r) {
        Add(r.Min());
        Add(r.Max());
    }
    void Add(const Bounds& b) {
        if (!b.empty) Add(b.Box());
    }
    Rect Box() const { return empty ? Rect{} : Rect::MinMax(lo, hi); }
};
float OverlapArea(const Rect& a, const Rect& b) {
    const Vec2 lo = glm::max(a.Min(), b.Min()), hi = glm::min(a.Max(), b.Max());
    return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y);
}
bool Inside(const Rect& inner, const Rect& outer, float tolerance = 1.0f) {
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance && inner.x + inner.width <= outer.x + outer.width + tolerance &&
           inner.y + inner.height <= outer.y + outer.height + tolerance;
}
std::string Show(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

// One screen of the game: how to get there, its blocks (objects whose drawn extent must not meet), and
// pairs of a block and the window whose rim must hold it.
struct Screen {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sets;
    std::function<void(test::GameWorld&)> reach;
    std::vector<std::string> blocks;
    std::vector<std::pair<std::string, std::string>> within;
};

void Press(test::GameWorld& g, const char* name) { g.Press(name); }

// Stage 1 brought to its fight: the runner, carrying `food`, set down just before the end and walked to the bag.
bool ToTheFight(test::GameWorld& g, int food) {
    Press(g, "startBtn");
    MyGameLogic::Instance()->m_curStageFood = food;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    const Transform& end = MyGameStage::Instance()->endPlant->GetTransform();
    runner->GetTransform().SetPosition(end.Position() - end.Forward() * 9.6f);
    for (int i = 0; i < 600 && !runner->m_bAtFinish; ++i) g.Frame();
    return runner->m_bAtFinish;
}
// Taps the bag until the punches are used up and the tap prompt goes.
void PunchItOut(test::GameWorld& g) {
    SceneObject* prompt = MainUI::Instance()->clickPanel.Get();
    for (int i = 0; i < 200 && prompt->ActiveSelf(); ++i) {
        g.PointerDown({0.5f, 0.45f});
        g.Frame();
        g.PointerUp();
        g.Seconds(0.1);
    }
}
bool ResultShown() { return MainUI::Instance()->successPanel->Owner().ActiveSelf(); }
// A whole stage won the way a player wins it, the result panel open with both its buttons.
void WinTheStage(test::GameWorld& g) {
    ASSERT_TRUE(ToTheFight(g, 300));
    PunchItOut(g);
    for (int i = 0; i < 60 * 60 && !ResultShown(); ++i) g.Frame();
    ASSERT_TRUE(ResultShown());
    g.Seconds(5);
}

const Screen kScreens[] = {
    {"Start", {}, [](test::GameWorld& g) { g.Seconds(0.5); },
     {"setBtn", "goldPanel", "stageText", "startPanel/Hint", "Track", "startBtn", "shopBtn"}, {}},
    {"Settings", {}, [](test::GameWorld& g) { Press(g, "setBtn"); g.Seconds(0.3); },
     {"setBtn", "goldPanel", "setPanel/Title", "setCloseBtn", "musicToggleRow", "soundToggleRow", "shakeToggleRow"},
     {{"setPanel/Title", "Window"}, {"setCloseBtn", "Window"}, {"musicToggleRow", "Window"}, {"shakeToggleRow", "Window"}}},
    {"Run", {}, [](test::GameWorld& g) { Press(g, "startBtn"); g.Seconds(1); }, {"Progress", "Crazy", "StageGold"}, {}},
    {"Fight", {}, [](test::GameWorld& g) { ASSERT_TRUE(ToTheFight(g, 300)); g.Seconds(0.6); },
     {"Progress", "Crazy", "StageGold", "TapText", "clickHandImage"}, {}},
    // Stage 4 run straight meets a spike block: the fail panel counts down, then offers the restart too.
    {"FailCountdown", {{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "4"}},
     [](test::GameWorld& g) {
         Press(g, "startBtn");
         for (int i = 0; i < 1200 && !MainUI::Instance()->failPanel->ActiveSelf(); ++i) g.Frame();
         g.Seconds(1.2);
     },
     {"setBtn", "failStageText", "failPanel/Title", "RestartCaption", "CountdownRing", "rebornBtn", "Progress", "Crazy", "StageGold"},
     {{"failStageText", "Window"}, {"RestartCaption", "Window"}, {"CountdownRing", "Window"}, {"rebornBtn", "Window"}}},
    {"FailBothButtons", {{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "4"}},
     [](test::GameWorld& g) {
         Press(g, "startBtn");
         for (int i = 0; i < 1200 && !MainUI::Instance()->restartBtn->ActiveInHierarchy(); ++i) g.Frame();
         g.Seconds(0.3);
     },
     {"setBtn", "failStageText", "failPanel/Title", "rebornBtn", "restartBtn", "Progress", "Crazy", "StageGold"},
     {{"rebornBtn", "Window"}, {"restartBtn", "Window"}}},
    {"ReviveCountdown", {{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "4"}},
     [](test::GameWorld& g) {
         Press(g, "startBtn");
         for (int i = 0; i < 1200 && !MainUI::Instance()->failPanel->ActiveSelf(); ++i) g.Frame();
         g.Seconds(0.3);
         Press(g, "rebornBtn");
         g.Seconds(0.2);
     },
     {"Progress", "Crazy", "StageGold", "ReadyCaption", "startNumber3"}, {}},
    // The run screen stays shown under the result panel, the purse and the gear.
    {"Result", {}, WinTheStage,
     {"setBtn", "goldPanel", "successStageText", "successImage", "centerPanel", "awardBtn", "nextBtn", "Progress", "Crazy", "StageGold"}, {}},
    {"BonusVideo", {}, [](test::GameWorld& g) {
         MainUI::Instance()->ShowSuccessPanel(true);
         g.Seconds(2);
         Press(g, "awardBtn");
         g.Seconds(2);
     },
     {"AdBadge", "AdCountdown", "AdScreen", "AdProgress", "adSkipBtn"}, {}},
    {"Shop", {}, [](test::GameWorld& g) { Press(g, "shopBtn"); g.Seconds(1); },
     {"goldPanel", "shopPanel/Title", "shopCloseBtn", "Preview", "shopToggleGroup", "shopItemList", "shopPanel/Hint"},
     {{"shopCloseBtn", "Window"}, {"shopItemList", "Window"}, {"shopPanel/Hint", "Window"}}},
};

class InterfaceLayoutTest : public test::RenderFixture, public ::testing::WithParamInterface<std::tuple<Shape, Screen>> {
protected:
    // The ink of a text on the screen: its laid-out glyphs with their outlines.
    Bounds Ink(Text& text) {
        Bounds ink;
        RectTransform* rt = text.GetRectTransform();
        Canvas* canvas = rt ? rt->RootCanvas() : nullptr;
        if (!canvas || text.text.empty()) return ink;
        FontLibrary& fonts = renderer->Context().fonts;
        const TextLayoutResult layout = LayoutText(fonts, text.text, UiPass::StyleOf(text, fonts, canvas->ScaleFactor()), rt->GetRect());
        for (const GlyphQuad& q : layout.quads)
            for (Vec2 corner : {q.local.Min(), q.local.Max()})
                ink.Add(canvas->WorldToScreen(text.GetTransform().TransformPoint(Vec3(corner, 0))));
        return ink;
    }
    // What an object draws: its own rectangle where it has a graphic, its texts' ink, and the same of
    // every shown object below it.
    Bounds Drawn(SceneObject& o) {
        Bounds b;
        if (!o.ActiveInHierarchy()) return b;
        if (auto* t = o.GetComponent<Text>(); t && t->IsActiveAndEnabled()) b.Add(Ink(*t));
        else if (auto* g = o.GetComponent<Graphic>(); g && g->IsActiveAndEnabled()) b.Add(o.GetComponent<RectTransform>()->ScreenRect());
        for (const auto& c : o.Children()) b.Add(Drawn(*c));
        return b;
    }
    Rect Extent(SceneObject& o) { return Drawn(o).Box(); }
    // The one shown object of that name ("Panel/Name": the one below a shown object named Panel); null
    // when none is shown, or more than one.
    SceneObject* Shown(World& w, const std::string& spec) {
        const size_t slash = spec.find('/');
        const std::string under = slash == std::string::npos ? "" : spec.substr(0, slash);
        const std::string name = slash == std::string::npos ? spec : spec.substr(slash + 1);
        std::vector<SceneObject*> found;
        auto walk = [&](auto& self, SceneObject& o, bool inside) -> void {
            if (!o.ActiveInHierarchy()) return;
            inside = inside || under.empty() || o.Name() == under;
            if (inside && o.Name() == name) found.push_back(&o);
            for (const auto& c : o.Children()) self(self, *c, inside);
        };
        for (const auto& root : w.Roots()) walk(walk, *root, false);
        EXPECT_LE(found.size(), 1u) << spec << " names more than one shown object";
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Every shown text below `o` whose ink leaves its rectangle or breaks into more lines than it has.
    void ExpectTextsFit(SceneObject& o, const std::string& where) {
        if (!o.ActiveInHierarchy()) return;
        if (auto* t = o.GetComponent<Text>(); t && t->IsActiveAndEnabled() && !t->text.empty()) {
            const Rect ink = Ink(*t).Box();
            const Rect box = t->GetRectTransform()->ScreenRect();
            // An outline may reach past the rectangle by its own width.
            const float slack = t->outlineWidth * t->GetRectTransform()->RootCanvas()->ScaleFactor() + 2;
            EXPECT_TRUE(Inside(ink, box, slack)) << where << ": \"" << t->text << "\" of " << o.Path() << " is cut: ink "
                                                 << Show(ink) << " in " << Show(box);
        }
        for (const auto& c : o.Children()) ExpectTextsFit(*c, where);
    }
};

TEST_P(InterfaceLayoutTest, BlocksStayInTheSafeAreaApartAndInsideTheirWindows) {
    const auto& [shape, screen] = GetParam();
    test::GameWorld game(screen.sets);
    const auto use = game.Use();
    World& w = *game.world;
    w.SetScreenSize(shape.size);
    w.SetSafeInsets(shape.insets);
    game.Frame();
    screen.reach(game);
    const Rect safe = w.SafeArea();

    std::vector<std::pair<std::string, Rect>> extents;
    for (const std::string& name : screen.blocks) {
        SceneObject* o = Shown(w, name);
        ASSERT_NE(o, nullptr) << name << " is not shown on " << screen.name;
        const Rect e = Extent(*o);
        ASSERT_GT(e.width * e.height, 0) << name << " draws nothing";
        EXPECT_TRUE(Inside(e, safe)) << name << " " << Show(e) << " leaves the safe area " << Show(safe);
        extents.emplace_back(name, e);
    }
    for (size_t i = 0; i < extents.size(); ++i)
        for (size_t j = i + 1; j < extents.size(); ++j)
            EXPECT_LE(OverlapArea(extents[i].second, extents[j].second), 1.0f)
                << extents[i].first << " " << Show(extents[i].second) << " overlaps " << extents[j].first << " " << Show(extents[j].second);
    for (const auto& [name, window] : screen.within) {
        SceneObject* o = Shown(w, name);
        ASSERT_NE(o, nullptr) << name;
        SceneObject* frame = o->Parent();
        while (frame && frame->Name() != window) frame = frame->Parent();
        ASSERT_NE(frame, nullptr) << name << " is not inside " << window;
        // Clear of the window's painted rim (about 20 units of its art) too; a window scaled down to fit a
        // short screen has its rim scaled with it.
        Canvas* root = frame->GetComponent<RectTransform>()->RootCanvas();
        const float own = frame->GetTransform().LossyScale().x / root->GetTransform().LossyScale().x;
        const float rim = 20 * own * root->ScaleFactor();
        Rect inner = frame->GetComponent<RectTransform>()->ScreenRect();
        inner = {inner.x + rim, inner.y + rim, inner.width - 2 * rim, inner.height - 2 * rim};
        EXPECT_TRUE(Inside(Extent(*o), inner)) << name << " " << Show(Extent(*o)) << " crosses the rim of " << window << " " << Show(inner);
    }
    for (const auto& root : w.Roots()) ExpectTextsFit(*root, screen.name);
}

// The real game on a screen of that shape, one frame in.
World& OnShape(test::GameWorld& game, const Shape& shape) {
    World& w = *game.world;
    w.SetScreenSize(shape.size);
    w.SetSafeInsets(shape.insets);
    game.Frame();
    return w;
}

// The food bar rides over the runner's head; in a turn, or pressed to a wall on a wide screen, the head
// stands near the screen's edge or past it, and the whole bar must still show.
class FoodPanelPlacementTest : public InterfaceLayoutTest {};

TEST_P(FoodPanelPlacementTest, TheFoodBarFollowsTheHeadButStaysWholeInsideTheSafeArea) {
    test::GameWorld game;
    const auto use = game.Use();
    World& w = OnShape(game, std::get<0>(GetParam()));
    game.Press("startBtn");
    game.Seconds(1);
    MainUI* ui = MainUI::Instance();
    SceneObject* panel = ui->foodPanel.Get();
    ASSERT_TRUE(panel && panel->ActiveInHierarchy());
    SceneObject* head = MyCharacterControl::Instance()->headPoint.Get();
    ASSERT_NE(head, nullptr);
    Camera* camera = Camera::Main(w);
    ASSERT_NE(camera, nullptr);
    const Transform& view = camera->GetTransform();
    const Rect safe = w.SafeArea();
    // Where the head is put, in the camera's frame: right, up, ahead.
    const struct {
        const char* where;
        Vec3 offset;
        bool edge;  // the bar cannot sit on the head there
    } cases[] = {{"middle", {0, 0, 12}, false},          {"a little left", {-1.5f, -1, 12}, false},
                 {"at the left edge", {-7, 0, 12}, true}, {"at the right edge", {7, 0, 12}, true},
                 {"far off left", {-60, 0, 12}, true},    {"far off right", {60, 0, 12}, true},
                 {"above the top", {0, 30, 12}, true},     {"below and right", {25, -30, 12}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        head->GetTransform().SetPosition(view.Position() + view.Right() * c.offset.x + view.Up() * c.offset.y +
                                         view.Forward() * c.offset.z);
        panel->GetTransform().SetLocalScale(Vec3(1));
        ui->PostUpdate();
        const Rect e = Extent(*panel);
        ASSERT_GT(e.width * e.height, 0);
        EXPECT_TRUE(Inside(e, safe, 0.5f)) << "food bar " << Show(e) << " leaves the safe area " << Show(safe);
        const Vec2 at = Vec2(camera->WorldToScreenPoint(head->GetTransform().Position()));
        const Vec2 pivot = panel->GetComponent<RectTransform>()->ScreenCenter();
        if (!c.edge) {
            EXPECT_LT(glm::length(pivot - at), 1.5f) << "on the head while the head is well inside";
        } else if (at.x < safe.x || at.x > safe.x + safe.width) {
            EXPECT_LT(std::abs(at.x - pivot.x) + 1, std::abs(at.x - safe.Center().x)) << "still toward the head's side";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FoodPanelPlacementTest, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Values(kScreens[2])),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });

// Where a scene object's meshes fall on the screen.
Rect OnScreen(SceneObject& o, const Camera& camera) {
    Bounds b;
    for (MeshRenderer* r : o.GetComponentsInChildren<MeshRenderer>()) {
        if (!r->mesh) continue;
        const Mat4& m = r->GetTransform().LocalToWorld();
        for (const Vec3& p : r->mesh->positions) b.Add(Vec2(camera.WorldToScreenPoint(Vec3(m * Vec4(p, 1)))));
    }
    return b.Box();
}

// The finisher sends the bag up the lamp column, the higher the more food the runner carried, and the camera
// looks up at it where it stops; when the column's top lamp is then in view, the run's rows, still shown,
// must leave it uncovered.
class LampColumnTest : public InterfaceLayoutTest {};

TEST_P(LampColumnTest, TheRunsRowsLeaveTheTopLampInViewWhereverTheBagStops) {
    int seen = 0;
    for (const int food : {300, 350, 400, 450}) {
        SCOPED_TRACE(testing::Message() << "food " << food);
        test::GameWorld game;
        const auto use = game.Use();
        World& w = OnShape(game, std::get<0>(GetParam()));
        ASSERT_TRUE(ToTheFight(game, food));
        PunchItOut(game);
        std::vector<std::pair<std::string, Rect>> rows;
        for (const char* name : {"Progress", "Crazy", "StageGold"}) {
            SceneObject* o = Shown(w, name);
            ASSERT_NE(o, nullptr) << name;
            rows.emplace_back(name, Extent(*o));
        }
        SceneObject* top = &MyLamps::Instance()->m_listLamps.back()->Owner();
        const Camera* camera = Camera::Main(w);
        ASSERT_NE(camera, nullptr);
        const Rect screen{0, 0, w.ScreenSize().x, w.ScreenSize().y};
        bool flown = false, looked = false;
        int covered = 0;
        for (int i = 0; i < 60 * 60 && !ResultShown(); ++i) {
            game.Frame();
            flown = flown || MySandBag::Instance()->bFly();
            // Where the bag has stopped, until the result panel covers it all.
            if (!flown || MySandBag::Instance()->bFly()) continue;
            const Rect lamp = OnScreen(*top, *camera);
            if (!Inside(lamp, screen)) continue;
            looked = true;
            for (const auto& [name, row] : rows)
                if (OverlapArea(lamp, row) > 1 && covered++ < 3)
                    ADD_FAILURE() << name << " " << Show(row) << " covers the top lamp " << Show(lamp);
        }
        EXPECT_TRUE(flown);
        seen += looked ? 1 : 0;
    }
    EXPECT_GT(seen, 0) << "some flight stops with the top lamp in view";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LampColumnTest, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Values(kScreens[0])),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });

// A landscape screen has far less height than a phone: the interface is drawn larger than the whole portrait
// layout squeezed into it, and the windows taller than what is free scale down only as far as they must.
class LandscapeUseTest : public InterfaceLayoutTest {};

TEST_P(LandscapeUseTest, TheInterfaceDrawsLargerThanTheSqueezedPortraitLayoutAndTallWindowsFillTheHeight) {
    test::GameWorld game;
    const auto use = game.Use();
    World& w = OnShape(game, std::get<0>(GetParam()));
    game.Seconds(0.5);
    const Rect safe = w.SafeArea();
    const float squeezed = safe.height / 1920;  // pixels a unit with the whole 1080 x 1920 kept on screen
    SceneObject* start = Shown(w, "startBtn");
    ASSERT_NE(start, nullptr);
    EXPECT_GE(Extent(*start).height, 1.4f * 190 * squeezed) << "the start button, 190 units tall";
    game.Press("shopBtn");
    game.Seconds(1);
    SceneObject* window = Shown(w, "shopPanel/Window");
    ASSERT_NE(window, nullptr);
    EXPECT_GE(Extent(*window).height, 0.85f * safe.height) << "the shop window uses the height it has";
    EXPECT_TRUE(Inside(Extent(*window), safe)) << Show(Extent(*window)) << " in " << Show(safe);
}

std::vector<Shape> LandscapeShapes() {
    std::vector<Shape> out;
    for (const Shape& s : kShapes)
        if (s.size.x > s.size.y) out.push_back(s);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LandscapeUseTest, ::testing::Combine(::testing::ValuesIn(LandscapeShapes()), ::testing::Values(kScreens[0])),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });

INSTANTIATE_TEST_SUITE_P(Shapes, InterfaceLayoutTest, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::ValuesIn(kScreens)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
#endif
