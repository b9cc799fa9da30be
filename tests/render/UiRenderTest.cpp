// The interface through the renderer: sprites the right way up, texts in their colour with outlines,
// aligned in their rectangles, Chinese where a CJK font is installed, and canvases placed in a camera's
// view that nearer scene objects cover.
#include "RenderFixture.h"

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "platform/sdl/TextLayout.h"

using namespace mp;
using mp::test::Rgb;

#ifdef MP_HAVE_SDL
namespace {

// Each test starts from a solid black view and an empty overlay canvas, so another colour in the
// picture can only come from what the test itself adds.
class UiRenderTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // scene would still be built for a test that is not going to run.
        if (IsSkipped()) return;
        camera = AddCamera({0, 0, -10});
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
        canvas = AddCanvas();
    }
    // A text filling a rectangle anchored at the centre of the canvas (sizes in reference units).
    Text* AddText(const std::string& s, Vec2 size, int fontSize, TextAnchor alignment = TextAnchor::MiddleCenter) {
        SceneObject* o = world.CreateObject("Text", &canvas->Owner());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        auto* t = o->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        t->alignment = alignment;
        t->color = Color::White();
        return t;
    }
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    test::TempDir files;
};

TEST_F(UiRenderTest, ATextShowsInItsColourWithItsOutlineAround) {
    Text* t = AddText("88", {1000, 800}, 400);
    t->bold = true;
    Pixels p = Frames();
    // The plain text's white count is the baseline for the outlined one below, and finding no red
    // now means that later red must come from the outline.
    const int white = Count(p, 0, 0, 1, 1, {255, 255, 255}, 30);
    EXPECT_GT(white, 1000);
    EXPECT_EQ(Count(p, 0, 0, 1, 1, {255, 0, 0}, 60), 0);

    t->outlineColor = Color(1, 0, 0, 1);
    t->outlineWidth = 12;
    p = Frames();
    EXPECT_GT(Count(p, 0, 0, 1, 1, {255, 0, 0}, 60), 300) << "the outline";
    EXPECT_GT(Count(p, 0, 0, 1, 1, {255, 255, 255}, 30), white / 2) << "the fill stays on top";

    // Only the fill's alpha drops to 0 while the outline colour keeps its alpha of 1, so an
    // outline that ignored the text's alpha would leave red pixels here.
    t->color = Color(1, 1, 1, 0);
    p = Frames();
    EXPECT_EQ(Count(p, 0, 0, 1, 1, {0, 0, 0}, 10), p.width * p.height) << "a faded text fades its outline too";
}

TEST_F(UiRenderTest, AlignmentPlacesTheTextInItsRectangle) {
    struct Case {
        TextAnchor alignment;
        float x0, y0, x1, y1;  // where the ink must be, fractions of the screen
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 0.5f, 0.5f, 1},
        {TextAnchor::LowerRight, 0.5f, 0, 1, 0.5f},
        {TextAnchor::MiddleCenter, 0.25f, 0.25f, 0.75f, 0.75f},
    };
    // The whole screen is the rectangle.
    Text* t = AddText("ii", {1080, 1920}, 200);
    for (const Case& c : cases) {
        t->alignment = c.alignment;
        const Pixels p = Frames();
        // All the ink is counted first, then the ink inside the expected region with the same
        // tolerance; equal counts mean that none lies outside. The minimum of 50 keeps a text that
        // drew nothing from passing as 0 equal to 0.
        const int all = Count(p, 0, 0, 1, 1, {255, 255, 255}, 60);
        ASSERT_GT(all, 50) << static_cast<int>(c.alignment);
        EXPECT_EQ(Count(p, c.x0, c.y0, c.x1, c.y1, {255, 255, 255}, 60), all) << static_cast<int>(c.alignment);
    }
}

TEST_F(UiRenderTest, LongTextsWrapToTheirRectangleAndNewlinesBreakLines) {
    FontLibrary& fonts = renderer->Context().fonts;
    TextStyle style;
    style.size = 40;
    const Rect box{0, 0, 400, 1000};
    struct Case {
        const char* text;
        // A range, since where the words wrap depends on the widths of the font in use.
        int minLines, maxLines;
        bool fits;  // every line within the box's width
    } cases[] = {
        {"short", 1, 1, true},
        {"one\ntwo\nthree", 3, 3, true},
        {"ends with a newline\n", 2, 2, true},
        {"a rather long line of words that cannot fit in the box", 3, 5, true},
        {"Unbreakablewordthatislongerthantheboxitself", 1, 1, false},
    };
    for (const Case& c : cases) {
        const TextLayoutResult r = LayoutText(fonts, c.text, style, box);
        EXPECT_GE(r.lines, c.minLines) << c.text;
        EXPECT_LE(r.lines, c.maxLines) << c.text;
        // Checked in both directions: the single long word has to stay on one line and stick out
        // past the 400 wide box, not be split to fit.
        EXPECT_EQ(r.size.x <= box.width, c.fits) << c.text << ": " << r.size.x;
    }
}

TEST_F(UiRenderTest, ChineseTextUsesTheCjkFontWhereOneIsInstalled) {
    FontLibrary& fonts = renderer->Context().fonts;
    if (!fonts.HasCjk()) GTEST_SKIP() << "no CJK font installed";
    AddText("开始游戏", {1000, 400}, 160);
    const Pixels p = Frames();
    EXPECT_GT(Count(p, 0, 0, 1, 1, {255, 255, 255}, 30), 200);
    // Ideographs break anywhere: four of them in a box two wide take two lines.
    TextStyle style;
    style.size = 100;
    // The zero-sized box must not cause wrapping, so this is the width of two ideographs side by
    // side. With a fifth added, the box below holds two but not three, and four make two lines.
    const float wide = LayoutText(fonts, "开始", style, Rect{0, 0, 0, 0}).size.x;
    EXPECT_EQ(LayoutText(fonts, "开始游戏", style, Rect{0, 0, wide * 1.2f, 1000}).lines, 2);
}

TEST_F(UiRenderTest, SpritesShowTheRightWayUpTintedByTheImageColour) {
    Pixels picture;
    picture.width = picture.height = 16;
    // Row 0 is the bottom of the picture, so rows 8 to 15 are the white upper half and the rest is
    // green. The halves differ so that an upside-down sprite shows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool top = y >= 8;
            picture.rgba.insert(picture.rgba.end(), {top ? uint8_t(255) : uint8_t(0), uint8_t(255), top ? uint8_t(255) : uint8_t(0), 255});
        }
    std::string error;
    const auto file = files.Path() / "half.png";
    ASSERT_TRUE(SavePng(picture, file, error)) << error;
    Image* image = AddImage(*canvas, "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color(1, 0, 1, 1));
    image->sprite = Sprite::LoadFromFile(file, "Test/half");
    ASSERT_TRUE(image->sprite);
    // The checked areas stop at 0.4 and 0.6 of the height, clear of the middle edge where scaling
    // 16 rows up to 320 may mix the two halves.
    const Pixels p = Frames();
    // White top half tinted magenta; green bottom half tinted to black.
    EXPECT_EQ(Share(p, 0.1f, 0.6f, 0.9f, 0.9f, {255, 0, 255}), 1.0f);
    EXPECT_EQ(Share(p, 0.1f, 0.1f, 0.9f, 0.4f, {0, 0, 0}), 1.0f);
}

TEST_F(UiRenderTest, ACameraCanvasIsCoveredBySceneObjectsInFrontOfItsPlane) {
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    // From the camera at z = -10 this puts the canvas plane at z = 10, between the near box at z =
    // 0 and the far one at z = 30.
    canvas->planeDistance = 20;
    AddImage(*canvas, "Backdrop", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color(0, 0, 1, 1));
    AddBox("Near", {-1.5f, 0, 0}, Vec3(1), MakeMaterial(Color(1, 0, 0, 1)));
    AddBox("Far", {1.5f, 0, 30}, Vec3(1), MakeMaterial(Color(0, 1, 0, 1)));
    const Pixels p = Frames();
    // The points lie on the faces turned to the camera, half a unit before each box's centre,
    // because perspective shifts where an off-centre point shows with its distance.
    const Vec3 near = camera->WorldToViewportPoint({-1.5f, 0, -0.5f});
    const Vec3 far = camera->WorldToViewportPoint({1.5f, 0, 29.5f});
    EXPECT_EQ(Share(p, near.x - 0.01f, near.y - 0.01f, near.x + 0.01f, near.y + 0.01f, {255, 0, 0}), 1.0f) << "in front";
    EXPECT_EQ(Share(p, far.x - 0.01f, far.y - 0.01f, far.x + 0.01f, far.y + 0.01f, {0, 0, 255}), 1.0f) << "behind the plane";
    EXPECT_EQ(Share(p, 0.05f, 0.9f, 0.2f, 0.95f, {0, 0, 255}), 1.0f) << "the canvas fills the view";
}

} // namespace
#endif
