// Debris and floating text: pieces that fly, land and shrink away; numbers that pop, rise and fade.
#include "TestWorld.h"

#include "engine/fx/Debris.h"
#include "engine/fx/FloatingText.h"
#include "engine/fx/TextMesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mp;

namespace {

// Throws pieces from an object placed by hand and reads back their position, speed and scale, then
// does the same for a label that pops and fades. The helper fills in a burst right after adding
// the component; its pieces come with the next frame, so a test can still change fields in
// between. Objects that remove themselves are watched through a Ref, which turns false when its
// object goes, while plain pointers to their components must not be used after that.
Debris* Burst(test::TestWorld& tw, Vec3 at, int count, float ground) {
    SceneObject* o = tw.world.CreateObject("Smash");
    o->GetTransform().SetPosition(at);
    auto* d = o->AddComponent<Debris>();
    d->meshes = {Primitives::Box()};
    auto red = std::make_shared<Material>();
    red->color = Color(1, 0, 0, 1);
    d->materials = {red};
    d->count = count;
    d->groundOffset = ground;
    d->lifetime = 1.2f;
    return d;
}

float Lowest(const Debris& d) {
    float low = 1e9f;
    for (const auto& p : d.Pieces()) low = std::min(low, p.position.y - p.radius);
    return low;
}

} // namespace

TEST(DebrisTest, BurstsOutThenLandsOnTheGroundAndStaysThere) {
    test::TestWorld tw;
    // The burst starts at height 1 and the ground offset is -1, so the ground lies at height 0,
    // the value the landing check compares with.
    Debris* d = Burst(tw, {0, 1, 0}, 10, -1);
    d->speedMin = 2;
    d->speedMax = 3;
    // With 2 s the last third begins at about 1.33 s, so the pieces have not started to shrink
    // when the landing is checked at about 1 s.
    d->lifetime = 2;
    tw.Frame();
    ASSERT_EQ(d->Pieces().size(), 10u);
    for (const auto& p : d->Pieces()) {
        ASSERT_TRUE(p.object) << "each piece is drawn by an object of its own";
        EXPECT_NE(p.object->GetComponent<MeshRenderer>(), nullptr);
        EXPECT_GT(p.velocity.y, 0.0f) << "thrown out and up, not down";
    }
    tw.Seconds(0.25);
    float spread = 0;
    // The burst starts at x = z = 0, so the length of (x, z) is the distance flown sideways. The
    // farthest piece decides, as a single one may go almost straight up.
    for (const auto& p : d->Pieces()) spread = std::max(spread, glm::length(Vec2(p.position.x, p.position.z)));
    EXPECT_GT(spread, 0.3f) << "the pieces fly apart";
    // Within a second every piece has come down, bounced and come to rest on the ground, not in it.
    tw.Seconds(0.75);
    for (const auto& p : d->Pieces()) {
        EXPECT_NEAR(p.position.y - p.radius, 0.0f, 1e-4f) << "lying on the ground";
        EXPECT_EQ(p.velocity.y, 0.0f);
        EXPECT_LT(glm::length(p.object->GetTransform().Position() - p.position), 1e-5f) << "the drawn piece is where it is";
    }
}

TEST(DebrisTest, PiecesShrinkAwayOverTheLastThirdAndTheObjectGoes) {
    test::TestWorld tw;
    Debris* d = Burst(tw, {0, 1, 0}, 4, -1);
    // Taken while the object lives; d itself dangles once the object has gone.
    Ref<SceneObject> smash(&d->Owner());
    tw.Frame();
    // Full size for two thirds of the 1.2 s, half at 1 s, nearly nothing just before the end.
    const struct {
        // The last third of 1.2 s begins at 0.8 s. A straight line from there would still give
        // 0.125 at 1.15 s, so the 0.04 expected here asks for a curve that flattens towards the
        // end.
        float age, shrink;
    } cases[] = {{0.5f, 1}, {0.79f, 1}, {1.0f, 0.5f}, {1.15f, 0.04f}};
    // The ages must rise from case to case, since the world only steps forward. The loop may stop
    // up to a frame past the age asked for, which the tolerance of 0.07 allows for.
    for (const auto& c : cases) {
        while (d->Age() < c.age) tw.Frame();
        EXPECT_NEAR(d->Shrink(), c.shrink, 0.07f) << "age " << d->Age();
        // The piece keeps its starting scale and only the drawn object is shrunk, so the drawn
        // scale is the product of the two.
        EXPECT_NEAR(d->Pieces().front().object->GetTransform().LocalScale().x, d->Pieces().front().scale.x * d->Shrink(), 1e-5f);
    }
    // From 1.15 s this reaches about 1.25 s, past the lifetime of 1.2 s.
    tw.Seconds(0.1);
    EXPECT_FALSE(smash) << "gone with its pieces after its lifetime";
}

TEST(DebrisTest, TheSameBurstEveryRunWithoutTouchingTheWorldsRandomNumbers) {
    // a and b make the same burst from the same seed; c has that seed and runs the same frame but
    // makes none. If a burst drew from the world's generator, a would be further along the
    // sequence than c at the end.
    test::TestWorld a, b, c;
    a.world.Rng().Seed(7);
    b.world.Rng().Seed(7);
    c.world.Rng().Seed(7);
    Debris* da = Burst(a, {1, 2, 3}, 6, -2);
    Debris* db = Burst(b, {1, 2, 3}, 6, -2);
    a.Frame();
    b.Frame();
    c.Frame();
    ASSERT_EQ(da->Pieces().size(), db->Pieces().size());
    for (size_t i = 0; i < da->Pieces().size(); ++i) EXPECT_EQ(da->Pieces()[i].velocity, db->Pieces()[i].velocity);
    // A world that made a burst draws the same next number as one that made none.
    EXPECT_EQ(a.world.Rng().Range(0, 1000000), c.world.Rng().Range(0, 1000000));
}

TEST(DebrisTest, AddedPiecesStartWhereTheyAreGivenAndAPieceWithoutMeshIsSkipped) {
    test::TestWorld tw;
    // A count of 0 leaves only the pieces added by hand, and ground 10 units down is too far for
    // them to reach during the test.
    Debris* d = Burst(tw, {0, 0, 0}, 0, -10);
    auto m = std::make_shared<Material>();
    d->AddPiece(Primitives::Box(), {m}, {2, 3, 4}, Quat(1, 0, 0, 0), Vec3(0.5f), {0, 0, 5}, {0, 1, 0}, 90);
    // This call has no mesh and the next one no material; both are dropped quietly and only the
    // first piece remains.
    d->AddPiece(nullptr, {m}, {0, 0, 0}, Quat(1, 0, 0, 0), Vec3(1), {}, {}, 0);
    d->AddPiece(Primitives::Box(), {}, {0, 0, 0}, Quat(1, 0, 0, 0), Vec3(1), {}, {}, 0);
    ASSERT_EQ(d->Pieces().size(), 1u);
    EXPECT_LT(glm::length(d->Pieces()[0].object->GetTransform().Position() - Vec3(2, 3, 4)), 1e-5f);
    EXPECT_EQ(d->Pieces()[0].object->GetTransform().LocalScale(), Vec3(0.5f));
    // Six frames are 0.1 s, so at 5 units per second z goes from 4 to 4.5. One frame is worth
    // 0.083 units, more than the tolerance, so a start one frame late would fail.
    tw.Frames(6);
    EXPECT_NEAR(d->Pieces()[0].position.z, 4 + 5 * 0.1f, 0.02f) << "moving at its own speed";
}

TEST(FloatingTextTest, PopsRisesAndFadesThenGoes) {
    test::TestWorld tw;
    SceneObject* o = tw.world.CreateObject("Label");
    o->GetTransform().SetLocalPosition({1, 2, 0});
    auto* text = o->AddComponent<TextMesh>();
    text->text = "+10";
    text->color = Color(1, 1, 0, 1);
    auto* f = o->AddComponent<FloatingText>();
    f->lifetime = 1;
    f->rise = 1;
    f->fadeShare = 0.4f;
    f->popTime = 0.2f;
    const struct {
        // The fade takes the last 0.4 of a lifetime of 1 s, so it begins at 0.6 s; at 0.8 s half
        // of it is over and alpha is 0.5.
        float age, pop, alpha;
    } cases[] = {{0, 0.4f, 1}, {0.2f, 1, 1}, {0.6f, 1, 1}, {0.8f, 1, 0.5f}, {1.0f, 1, 0}};
    for (const auto& c : cases) {
        // Both curves take the age as an argument, so they can be checked before any frame has
        // run.
        EXPECT_NEAR(f->PopAt(c.age), c.pop, 1e-4f) << c.age;
        EXPECT_NEAR(f->AlphaAt(c.age), c.alpha, 1e-4f) << c.age;
    }
    float most = 0;
    for (int i = 1; i < 8; ++i) most = std::max(most, f->PopAt(0.2f * float(i) / 8));
    EXPECT_GT(most, 1.05f) << "it overshoots a little as it pops";

    Ref<SceneObject> label(o);
    tw.Seconds(0.5);
    // The label started at height 2 and rises by 1 in all, so at half its lifetime it must have
    // more than half of the rise behind it.
    EXPECT_GT(o->GetTransform().LocalPosition().y, 2.5f) << "risen";
    EXPECT_EQ(text->color.a, 1.0f);
    // At 0.83 s alpha should be near (1 - 0.83) / 0.4, about 0.43, clear of both limits below.
    tw.Seconds(0.33);
    EXPECT_LT(text->color.a, 0.7f) << "fading";
    EXPECT_GT(text->color.a, 0.0f);
    tw.Seconds(0.3);
    EXPECT_FALSE(label);
}
