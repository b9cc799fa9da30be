// Mesh features through the renderer: blend-shape weights move what is drawn, textures show the right
// way up and honour their offset (moving or in a static batch), vertex colours tint, and particles show.
#include "RenderFixture.h"

#include "engine/fx/ParticleEmitter.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"

using namespace mp;
using mp::test::Rgb;

#ifdef MP_HAVE_SDL
namespace {

// Draws small scenes through the renderer, reads the frames back as pixels and compares colours at
// chosen world points. Each test gets a fresh fixture with one camera at z = -10 over black, so
// black at a point means nothing was drawn there. A test builds its mesh, material or component,
// asks for frames, then projects world points through that camera to find the pixels to look at.
// After a change to the scene, new frames must be drawn before the next check.
class MeshFeaturesTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // A skip inside the base SetUp only leaves that function, so it has to be asked about here
        // before the scene is touched.
        if (IsSkipped()) return;
        camera = AddCamera({0, 0, -10});
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
    }
    // A 2 x 2 quad facing the camera, with texture coordinates over the whole texture.
    static std::shared_ptr<Mesh> Quad() {
        auto mesh = std::make_shared<Mesh>();
        mesh->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        mesh->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Both triangles share the diagonal 0-2 and run clockwise as the camera sees them, so they
        // face the same way.
        mesh->indices = {0, 1, 2, 0, 2, 3};
        mesh->RecalculateNormals();
        return mesh;
    }
    // Projects the point to viewport coordinates and looks at a patch 0.02 of the view wide and
    // high around it. A share of exactly 1 is required, so a patch that straddles an edge fails:
    // points must lie well inside a flat area.
    bool Shows(const Pixels& p, Vec3 world, Rgb color) {
        const Vec3 v = camera->WorldToViewportPoint(world);
        return Share(p, v.x - 0.01f, v.y - 0.01f, v.x + 0.01f, v.y + 0.01f, color) == 1.0f;
    }
    Camera* camera = nullptr;
    test::TempDir files;
};

TEST_F(MeshFeaturesTest, BlendShapeWeightsMoveTheDrawnMeshEachTimeTheyChange) {
    auto mesh = Quad();
    // One offset for each of the quad's four vertices, all equal, so the whole quad slides by up
    // to 4 along x without changing shape.
    BlendShape shift{"shift", std::vector<Vec3>(4, Vec3(4, 0, 0)), {}};
    mesh->blendShapes.push_back(shift);
    SceneObject* o = world.CreateObject("Body");
    o->GetTransform().SetLocalPosition({-2, 0, 0});
    auto* body = o->AddComponent<SkinnedMeshRenderer>();
    body->mesh = mesh;
    body->SetSharedMaterials({MakeMaterial(Color(0, 1, 0, 1))});
    const int shape = body->GetBlendShapeIndex("shift");
    ASSERT_EQ(shape, 0);

    struct Case {
        float weight;
        // World x of the quad's centre: -2 from the object plus 4 * weight / 100, so weight 50
        // gives -2 + 2 = 0. The closing 0 shows that a shape can also be taken back.
        float drawnAt;
    } cases[] = {{0, -2}, {100, 2}, {50, 0}, {0, -2}};
    for (const Case& c : cases) {
        body->SetBlendShapeWeight(shape, c.weight);
        const Pixels p = Frames(2);
        EXPECT_TRUE(Shows(p, {c.drawnAt, 0, 0}, {0, 255, 0})) << "weight " << c.weight;
        for (float other : {-2.0f, 0.0f, 2.0f})
            if (other != c.drawnAt) {
                // The quad reaches 1 to either side of its centre, so the two other points, at
                // least 2 away, must be black. A quad left behind at its old place would show
                // here.
                EXPECT_TRUE(Shows(p, {other, 0, 0}, {0, 0, 0})) << "weight " << c.weight << " at " << other;
            }
    }
}

TEST_F(MeshFeaturesTest, TexturesShowTheRightWayUpAndFollowTheirOffset) {
    // Quarters of 8 x 8 pixels (so filtering leaves their middles flat): the file's top half is
    // blue | white, its bottom half red | green.
    Pixels picture;
    picture.width = picture.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool right = x >= 8, top = y >= 8;
            const uint8_t quarter[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            // Row 0 is the bottom of the picture: x = 12, y = 3 is right but not top, so index 1,
            // green.
            const uint8_t* c = quarter[(top ? 2 : 0) + (right ? 1 : 0)];
            picture.rgba.insert(picture.rgba.end(), {c[0], c[1], c[2], 255});
        }
    std::string error;
    const auto file = files.Path() / "quarters.png";
    ASSERT_TRUE(SavePng(picture, file, error)) << error;
    const std::shared_ptr<Texture> texture = Texture::LoadFromFile(file, "Test/quarters");
    ASSERT_TRUE(texture);

    auto material = MakeMaterial(Color::White());
    material->SetTexture(Material::kMainTex, texture);
    // Scaled by 3 the quad reaches from -3 to 3, which puts the middles of the quarters at 1.5
    // either side of the centre.
    AddBox("Picture", {0, 0, 0}, Vec3(3), material, Quad());
    Pixels p = Frames();
    EXPECT_TRUE(Shows(p, {-1.5f, -1.5f, 0}, {255, 0, 0})) << "bottom left";
    EXPECT_TRUE(Shows(p, {1.5f, -1.5f, 0}, {0, 255, 0})) << "bottom right";
    EXPECT_TRUE(Shows(p, {-1.5f, 1.5f, 0}, {0, 0, 255})) << "top left";
    EXPECT_TRUE(Shows(p, {1.5f, 1.5f, 0}, {255, 255, 255})) << "top right";

    // Half a texture along u: the columns swap (the texture repeats).
    material->SetTextureOffset(Material::kMainTex, {0.5f, 0});
    p = Frames();
    // The bottom left middle had u = 0.25 and now reads 0.75, the green quarter. The top right
    // goes from 0.75 to 1.25, which wraps to 0.25, the blue one.
    EXPECT_TRUE(Shows(p, {-1.5f, -1.5f, 0}, {0, 255, 0}));
    EXPECT_TRUE(Shows(p, {1.5f, 1.5f, 0}, {0, 0, 255}));

    // Standing still, it joins a static batch, which has programs of its own: the same picture.
    p = Frames(4);
    // Without a batch the two checks below would only repeat the unbatched ones.
    ASSERT_GT(renderer->Stats().staticBatches, 0);
    EXPECT_TRUE(Shows(p, {-1.5f, -1.5f, 0}, {0, 255, 0}));
    EXPECT_TRUE(Shows(p, {1.5f, 1.5f, 0}, {0, 0, 255}));
}

TEST_F(MeshFeaturesTest, VertexColoursTintTheMaterialColour) {
    auto mesh = Quad();
    mesh->colors.assign(4, Color(1, 0.5f, 0, 1));
    AddBox("Tinted", {0, 0, 0}, Vec3(2), MakeMaterial(Color(0.5f, 1, 1, 1)), mesh);
    const Pixels p = Frames();
    const Vec3 v = camera->WorldToViewportPoint({0, 0, 0});
    const Rgb c = At(p, v.x, v.y);
    // Vertex and material colours multiply per channel: 1 * 0.5 and 0.5 * 1 both give 127.5 of
    // 255, and 0 * 1 gives no blue. The margin of 2 takes up rounding.
    EXPECT_NEAR(c.r, 128, 2) << c;
    EXPECT_NEAR(c.g, 128, 2) << c;
    EXPECT_EQ(c.b, 0) << c;
}

TEST_F(MeshFeaturesTest, AnEmittersParticlesShowInTheirColour) {
    SceneObject* o = world.CreateObject("Sparks");
    auto* sparks = o->AddComponent<ParticleEmitter>();
    sparks->burstCount = 40;
    sparks->speedMin = sparks->speedMax = 0.5f;
    sparks->gravity = 0;
    sparks->startSize = sparks->endSize = 0.6f;
    // Start and end values are equal, so size and colour do not depend on how old a particle is
    // when the frame is taken.
    sparks->startColor = sparks->endColor = Color(1, 1, 0, 1);
    Pixels p = Frames(2);
    // Tells an emitter that made no particles apart from a renderer that did not draw them.
    ASSERT_FALSE(sparks->Particles().empty());
    EXPECT_GT(Count(p, 0.3f, 0.3f, 0.7f, 0.7f, {255, 255, 0}, 12), 20);
    o->SetActive(false);
    p = Frames(1);
    // Searches the whole view, not just the middle, so a particle that drifted outwards would
    // count too.
    EXPECT_EQ(Count(p, 0, 0, 1, 1, {255, 255, 0}, 60), 0) << "an inactive emitter draws nothing";
}

} // namespace
#endif
