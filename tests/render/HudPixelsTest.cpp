// The run HUD as drawn from the real scene: the road progress bar and the angry meter are solid (not
// greyed as disabled controls), told apart by colour, and the meter sits on a dark plate that reads over
// the bright scenery behind it.
#include "RenderFixture.h"

#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/ui/UiEventSystem.h"

using namespace mp;

#ifdef MP_HAVE_SDL
namespace {
class HudPixelsTest : public test::RenderFixture {
protected:
    // The colour drawn at a point given as fractions of an object's screen rectangle.
    test::Rgb AtIn(const Pixels& p, const char* name, float fx, float fy) {
        const Rect r = world.Find(name)->GetComponent<RectTransform>()->ScreenRect();
        const int x = static_cast<int>(r.x + fx * r.width), y = static_cast<int>(r.y + fy * r.height);
        const uint8_t* c = p.At(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
        return {c[0], c[1], c[2]};
    }
    test::TempDir data;
};
} // namespace

TEST_F(HudPixelsTest, TheProgressBarAndTheAngryMeterDrawSolidDistinctAndOnTheirOwnBacking) {
    Options options;
    options.headless = true;
    options.dataDir = data.Path().string();
    options.assetRoot = MP_ASSET_DIR;
    GameHost::LoadGame(world, options);
    // A full-size phone screen: the bar is drawn small between the gear and the purse, its rim a few pixels.
    world.SetScreenSize({1080, 1920});
    target.Resize(1080, 1920);
    Frames(2);
    const auto at = world.System<UiEventSystem>().PressPoint("startBtn");
    ASSERT_TRUE(at.has_value());
    // A tap: down one frame, up the next (stepped here, since Frames clears the flags before it steps).
    Pointer& pointer = world.Input();
    pointer.position = *at;
    pointer.down = pointer.held = true;
    world.Step(test::TestWorld::kDt);
    world.EndOfFrame();
    pointer.down = false;
    pointer.up = true;
    pointer.held = false;
    world.Step(test::TestWorld::kDt);
    world.EndOfFrame();
    // Half a second into the run, the angry meter stands full, the progress bar still empty.
    const Pixels p = Frames(30);

    // The bar's white rim, drawn as painted: a disabled control's grey tint would halve it.
    const test::Rgb rim = AtIn(p, "distanceSlider", 0.5f, 0.85f);
    EXPECT_GT(rim.r + rim.g + rim.b, 3 * 232) << rim;
    // The meter's plate beside its trough: dark ink whatever the scenery behind.
    const test::Rgb plate = AtIn(p, "Crazy", 0.955f, 0.5f);
    EXPECT_LT(plate.r + plate.g + plate.b, 3 * 90) << plate;
    // Its fill: flame colours, red over green over blue, towards its full end.
    const test::Rgb flame = AtIn(p, "crazySlider", 0.85f, 0.5f);
    EXPECT_GT(flame.r, flame.g + 40) << flame;
    EXPECT_GT(flame.g, flame.b) << flame;
}
#endif
