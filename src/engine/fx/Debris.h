// Chunks of something broken: they burst out, tumble under gravity, bounce on the ground and shrink away.
#pragma once
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace mp {

// Every piece is a child object with its own MeshRenderer, placed here each frame in world space. A
// template's burst is made before the first frame (`count` pieces cycling through `meshes` and `materials`);
// game code may add pieces of its own, such as the parts of an obstacle that was just smashed. The pieces
// are only seen: they have no colliders and draw no random numbers from the world, so nothing they do can
// change how a game plays.
class Debris : public Component {
    MP_COMPONENT(Debris)
public:
    std::vector<std::shared_ptr<Mesh>> meshes;          // piece i of the burst takes meshes[i % n]
    std::vector<std::shared_ptr<Material>> materials;   // ... and materials[i % m]
    int count = 12;
    Vec3 center{0};               // where the burst starts, from the object's position (world axes)
    float shapeRadius = 0.3f;     // pieces start inside a ball this big
    float sizeMin = 0.15f, sizeMax = 0.35f;
    float speedMin = 3, speedMax = 6;
    float spread = 70;            // half angle of the burst's cone about up, degrees
    float gravity = 16;
    float spin = 540;             // fastest tumble, degrees per second
    float lifetime = 1.0f;        // seconds; the pieces shrink away over the last third
    float groundOffset = -1000;   // the ground, from the object's height: pieces bounce on it
    float bounce = 0.35f;         // share of the fall speed kept by a bounce
    bool destroyWhenDone = true;  // the object removes itself once the pieces are gone

    template <class V>
    void Fields(V& v) {
        v("meshes", meshes);
        v("materials", materials);
        v("count", count);
        v("center", center);
        v("shapeRadius", shapeRadius);
        v("sizeMin", sizeMin);
        v("sizeMax", sizeMax);
        v("speedMin", speedMin);
        v("speedMax", speedMax);
        v("spread", spread);
        v("gravity", gravity);
        v("spin", spin);
        v("lifetime", lifetime);
        v("groundOffset", groundOffset);
        v("bounce", bounce);
        v("destroyWhenDone", destroyWhenDone);
    }

    struct Piece {
        Ref<SceneObject> object;
        Vec3 position{0};
        Vec3 velocity{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        Vec3 spinAxis{0, 1, 0};
        float spinSpeed = 0;  // degrees per second
        float radius = 0.1f;  // how far the piece reaches below its middle when it lands
    };

    // One more piece at a world placement, moving off at `velocity` and tumbling about `spinAxis`.
    void AddPiece(std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> pieceMaterials, const Vec3& position,
                  const Quat& rotation, const Vec3& scale, const Vec3& velocity, const Vec3& spinAxis, float spinDegrees);
    const std::vector<Piece>& Pieces() const { return m_pieces; }
    float Age() const { return m_age; }
    // The size of the pieces against their own: 1 until the last third of the lifetime, then down to 0.
    float Shrink() const;

    void OnStart() override;
    void Update() override;

private:
    void Place(Piece& piece, float shrink);

    std::vector<Piece> m_pieces;
    float m_age = 0;
    bool m_burst = false;
};

} // namespace mp
