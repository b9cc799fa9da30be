// What the renderer's passes share: the look of the scene, one camera's view, the frame's drawables,
// the draw statistics, and the interface every pass implements.
#pragma once
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mp {

class Camera;
class Renderer;
class ParticleEmitter;
class TextMesh;
class World;

// The light, sky and fog every camera shares: bright and soft, a sky that fades into light fog.
struct Environment {
    Vec3 sunDirection = glm::normalize(Vec3(0.35f, 1.0f, -0.45f));  // toward the sun
    Vec3 sunColor{0.50f, 0.48f, 0.44f};
    Vec3 ambientSky{0.52f, 0.56f, 0.64f};     // fill on faces turned up
    Vec3 ambientGround{0.34f, 0.32f, 0.36f};  // fill on faces turned down
    Vec3 skyTop{0.30f, 0.62f, 0.98f};
    Vec3 skyHorizon{0.80f, 0.91f, 1.00f};
    Vec3 skyBelow{0.70f, 0.82f, 0.95f};
    float fogStart = 45;  // scene units from the camera
    float fogEnd = 160;
    Vec3 shadowColor{0.10f, 0.12f, 0.24f};
    float shadowStrength = 0.5f;    // darkness at a blob's centre
    float shadowFadeHeight = 6;     // a caster this high above the ground leaves no blob
    // Far forms of moving meshes are drawn where their grid cell is at most this many pixels (0: never).
    float formPixels = 2;
};

// Six planes of a view volume, each as (normal, distance) with the inside positive.
struct Frustum {
    std::array<Vec4, 6> planes{};
    static Frustum FromMatrix(const Mat4& viewProjection);
    bool Intersects(const Bounds& worldBounds) const;
};

// One camera's pass: where it draws and how it sees.
struct CameraView {
    const Camera* camera = nullptr;  // null for the overlay pass
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
    Quat rotation{1, 0, 0, 0};
    Frustum frustum;
    // Beyond this the fog has made everything the horizon's colour: nothing there is drawn.
    float cullDistance = 1e30f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int viewport[4] = {0, 0, 0, 0};  // pixels: x, y, width, height
    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u); }
    // Distance along the view direction, for sorting.
    float Depth(const Vec3& world) const { return glm::dot(world - position, forward); }
    // Whether any of a box may show: inside the view volume and nearer than the cull distance.
    bool Sees(const Bounds& b) const {
        const Vec3 nearest = glm::clamp(position, b.min, b.max);
        return glm::dot(nearest - position, nearest - position) <= cullDistance * cullDistance && frustum.Intersects(b);
    }
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int staticBatches = 0;    // merged static groups drawn
    int instancedGroups = 0;  // instanced groups drawn
    int blobs = 0;
    int cameras = 0;
};

// The drawables of a frame, gathered in one walk over the active objects.
struct FrameScene {
    World* world = nullptr;
    uint64_t frame = 0;
    std::vector<Renderer*> renderers;
    std::vector<ParticleEmitter*> emitters;
    std::vector<TextMesh*> textMeshes;
};

class ScenePass;

// A blended drawable, drawn after the opaque ones from the farthest to the nearest.
struct SortedItem {
    float depth = 0;
    ScenePass* pass = nullptr;
    uint32_t index = 0;  // the pass's own number for the item
};

// A producer of things to draw. The renderer calls Prepare once a frame, then for each camera
// DrawOpaque, CollectBlended and DrawBlended for the items it collected.
class ScenePass {
public:
    virtual ~ScenePass() = default;
    virtual void Prepare(const FrameScene& /*scene*/) {}
    virtual void DrawOpaque(const CameraView& /*view*/, RenderStats& /*stats*/) {}
    virtual void CollectBlended(const CameraView& /*view*/, std::vector<SortedItem>& /*out*/) {}
    virtual void DrawBlended(const CameraView& /*view*/, const SortedItem& /*item*/, RenderStats& /*stats*/) {}
    // Draws once with each of the pass's programs and states and nothing of a scene, so that a GL that
    // compiles per state (software GL does) has done so before the first frame.
    virtual void WarmUp(const CameraView& /*view*/, RenderStats& /*stats*/) {}
};

// World bounds of local bounds under a matrix (the box around the transformed box).
Bounds TransformBounds(const Bounds& local, const Mat4& model);

} // namespace mp
