// Interface widgets from scene data: fields by name, bindings to handlers, layout of hidden branches at
// load, presses through the automation press point, the dump, and load errors.
#include "UiFixture.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiDump.h"

#include <gmock/gmock.h>

using namespace mp;
using mp::test::ExpectNear;

namespace {

// Counts the calls that reach it, so a test can tell one press from none or from two. It sits on
// the scene's /UI object, the target of both the button's and the toggle's binding.
class Handlers : public Component {
    MP_COMPONENT(Handlers)
public:
    int starts = 0;
    int musicChanges = 0;
    void OnStartBtnClick() { ++starts; }
    void OnMusicToggleChange() { ++musicChanges; }
    // Pairs each method with the name used after the dot in a binding: "Handlers.OnStartBtnClick"
    // in the scene needs the entry "OnStartBtnClick" here. Renaming one side means renaming the
    // other.
    static void Methods(MethodTable& m) {
        m("OnStartBtnClick", &Handlers::OnStartBtnClick);
        m("OnMusicToggleChange", &Handlers::OnMusicToggleChange);
    }
};

} // namespace
MP_REGISTER_COMPONENT(Handlers);

namespace {

// Several values are chosen for a check below: the slider's 3 lies above its maximum of 1, goldEnd
// is active itself under an inactive successPanel, and fields such as fillMethod or the toggle's
// state are left out so that their defaults show.
const char* kScene = R"({"objects": [
  {"name": "UICamera", "tag": "UICamera", "position": [0, 0, -20],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5, "clearFlags": "Depth", "cullingMask": 32}]},
  {"name": "UI", "layer": "UI",
   "components": [{"type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "/UICamera", "planeDistance": 10},
                  {"type": "RectTransform"}, {"type": "Handlers"}],
   "children": [
     {"name": "startPanel",
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
      "children": [
        {"name": "startBtn",
         "components": [{"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [400, 160]},
                        {"type": "Image", "color": "#FFCC00"},
                        {"type": "Button", "onClick": [{"target": "/UI", "method": "Handlers.OnStartBtnClick"}]}],
         "children": [
           {"name": "label",
            "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                           {"type": "Text", "text": "Start", "alignment": "UpperLeft", "fontSize": 60, "bold": true,
                            "outlineWidth": 3, "raycastTarget": false}]}]}]},
     {"name": "successPanel", "active": false,
      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
      "children": [
        {"name": "goldEnd",
         "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-100, -80]}]}]},
     {"name": "musicToggle",
      "components": [{"type": "RectTransform", "anchoredPosition": [300, 700], "sizeDelta": [100, 100]},
                     {"type": "Image"},
                     {"type": "Toggle", "onValueChanged": [{"target": "/UI", "method": "Handlers.OnMusicToggleChange"}]}]},
     {"name": "foodPrgImage",
      "components": [{"type": "RectTransform"},
                     {"type": "Image", "imageType": "Filled", "fillOrigin": "End", "fillAmount": 0.25, "raycastTarget": false}]},
     {"name": "distanceSlider",
      "components": [{"type": "RectTransform"}, {"type": "Slider", "maxValue": 1, "value": 3, "interactable": false}]}
   ]}
]})";

class SceneUiTest : public ::testing::Test {
protected:
    // The screen size is set before the scene is built, so the first layout already runs at 540 x
    // 960. Each root is then awakened, which the tests rely on for clamped values and placed
    // rectangles.
    SceneUiTest() {
        world.SetScreenSize({540, 960});
        for (SceneObject* root : SceneLoader::BuildScene(world, Json::parse(kScene), "ui.json")) world.Awaken(root);
        ui = world.Find("/UI");
    }
    // Presses and releases within a single world step. The flags are cleared afterwards because
    // they live in the world's own input, and a later step would otherwise see the same tap again.
    void Tap(Vec2 screen) {
        Pointer& p = world.Input();
        p.down = p.up = true;
        p.position = screen;
        world.Step(test::TestWorld::kDt);
        p.down = p.up = false;
    }
    UiEventSystem& Events() { return world.System<UiEventSystem>(); }

    test::TestWorld tw;
    // Refers into tw, so tw has to stay declared above it: members are initialised in the order of
    // declaration.
    World& world = tw.world;
    SceneObject* ui = nullptr;
};

TEST_F(SceneUiTest, FieldsAreReadByName) {
    ASSERT_NE(ui, nullptr);
    const auto* canvas = ui->GetComponent<Canvas>();
    EXPECT_EQ(canvas->renderMode, RenderMode::ScreenSpaceCamera);
    // The canvas gives its camera by path, while Camera::Ui is asked of the world; both must
    // arrive at the same component.
    EXPECT_EQ(canvas->EventCamera(), Camera::Ui(world));
    EXPECT_EQ(Camera::Ui(world)->clearFlags, CameraClearFlags::Depth);
    // The mask 32 is 1 << 5, so layer 5 is seen and layer 0 is not.
    EXPECT_TRUE(Camera::Ui(world)->SeesLayer(5));
    EXPECT_FALSE(Camera::Ui(world)->SeesLayer(0));
    const auto* label = world.Find("label")->GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::UpperLeft);
    EXPECT_TRUE(label->bold);
    EXPECT_EQ(label->fontSize, 60);
    // CC is 204, and 204 / 255 = 0.8; a colour written without alpha digits comes out opaque.
    EXPECT_EQ(world.Find("startBtn")->GetComponent<Image>()->color, (Color{1, 0.8f, 0, 1}));
    const auto* fill = world.Find("foodPrgImage")->GetComponent<Image>();
    EXPECT_EQ(fill->imageType, ImageType::Filled);
    // The scene does not set this field, so Horizontal is the default.
    EXPECT_EQ(fill->fillMethod, FillMethod::Horizontal);
    EXPECT_EQ(fill->fillOrigin, FillOrigin::End);
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.25f);
    EXPECT_FALSE(fill->raycastTarget);
    // A value outside the range is pulled in when the slider starts.
    EXPECT_FLOAT_EQ(world.Find("distanceSlider")->GetComponent<Slider>()->Value(), 1);
    // Enums are written back by name.
    EXPECT_EQ(WriteComponentFields(*const_cast<Text*>(label))["alignment"], "UpperLeft");
}

TEST_F(SceneUiTest, RectanglesInAHiddenBranchArePlacedAtLoad) {
    // The coins fly to goldEnd's local position even before the success panel was ever shown.
    const Transform& goldEnd = world.Find("goldEnd")->GetTransform();
    // Local positions count from the parent's central pivot. On a canvas of 1080 x 1920 units the
    // upper right anchor is at (540, 960), and the offset (-100, -80) gives (440, 880).
    ExpectNear(Vec2(goldEnd.LocalPosition()), {440, 880});
    ExpectNear(Vec2(world.Find("startBtn")->GetTransform().LocalPosition()), {0, -300});
}

TEST_F(SceneUiTest, PressesReachTheBoundHandlers) {
    const std::optional<Vec2> start = Events().PressPoint("startBtn");
    ASSERT_TRUE(start.has_value());
    // In canvas units the button's centre is (540, 960 - 300) = (540, 660), which at half scale is
    // pixel (270, 330).
    ExpectNear(*start, {270, 330});
    Tap(*start);
    Tap(*Events().PressPoint("musicToggle"));
    const auto* handlers = ui->GetComponent<Handlers>();
    // Still one after the second tap, so pressing the toggle did not press the button again.
    EXPECT_EQ(handlers->starts, 1);
    EXPECT_EQ(handlers->musicChanges, 1);
    EXPECT_TRUE(world.Find("musicToggle")->GetComponent<Toggle>()->IsOn());
}

TEST_F(SceneUiTest, TheDumpShowsActiveStatesAndTexts) {
    const nlohmann::json label = DumpWidget(*world.Find("label"));
    EXPECT_EQ(label["text"], "Start");
    EXPECT_EQ(label["active"], true);
    EXPECT_EQ(DumpWidget(*world.Find("successPanel"))["active"], false);
    const nlohmann::json goldEnd = DumpWidget(*world.Find("goldEnd"));
    // The object's own flag stays true; only the hidden parent makes the second value false.
    EXPECT_EQ(goldEnd["active"], true);
    EXPECT_EQ(goldEnd["activeInHierarchy"], false);
    world.Find("musicToggle")->GetComponent<Toggle>()->SetIsOn(true);
    const nlohmann::json toggle = DumpWidget(*world.Find("musicToggle"));
    EXPECT_EQ(toggle["isOn"], true);
    EXPECT_EQ(toggle["interactable"], true);
    // The dump gives the clamped value, not the 3 written in the scene.
    EXPECT_EQ(DumpWidget(*world.Find("distanceSlider"))["value"], 1.0);
    EXPECT_EQ(DumpWidget(*world.Find("distanceSlider"))["interactable"], false);
}

TEST(SceneUiErrors, AnUnknownEnumNameIsALoadErrorNamingTheFieldAndTheChoices) {
    test::TestWorld tw;
    const Json tree = Json::parse(R"({"name": "t", "components": [{"type": "Text", "alignment": "Sideways"}]})");
    try {
        SceneLoader::BuildTree(tw.world, tree, "bad.json", nullptr);
        // Without this the test would pass when the loader accepts the bad name, as the checks
        // below run only in the handler.
        FAIL() << "no load error";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("bad.json"));
        EXPECT_THAT(e.what(), testing::HasSubstr("alignment"));
        // This name does not occur in the input, so it can only come from the list of valid
        // choices in the message.
        EXPECT_THAT(e.what(), testing::HasSubstr("\"MiddleCenter\""));
    }
}

} // namespace
