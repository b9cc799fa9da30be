// Mesh drawing. Renderers whose placement, mesh and materials stay put are merged, per material, layer
// and ground cell, into static batches built once; the rest are drawn instanced, one draw per mesh part
// and material; blended materials are drawn one by one from the farthest. Also answers where the static
// scenery below a point is, for the blob shadows.
#pragma once
#include "engine/render/Material.h"
#include "engine/scene/Object.h"
#include "platform/sdl/MeshCache.h"
#include "platform/sdl/RenderTypes.h"

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace mp {

class RenderContext;

// An object that drops a blob shadow: its mesh bounds and placement.
struct ShadowCaster {
    Bounds local;
    Mat4 model{1.0f};
    Bounds world;
    int layer = 0;
    bool isStatic = false;  // in a static batch: its blob changes only when the static scenery does
};

class MeshPass : public ScenePass {
public:
    // Frames a renderer must stay unchanged before it joins a static batch.
    static constexpr int kStaticAfterFrames = 2;
    // Side of the square ground cells that static batches are split into, so cameras can skip them.
    static constexpr float kCellSize = 32;

    explicit MeshPass(RenderContext& context);
    ~MeshPass() override;

    void Prepare(const FrameScene& scene) override;
    void DrawOpaque(const CameraView& view, RenderStats& stats) override;
    void CollectBlended(const CameraView& view, std::vector<SortedItem>& out) override;
    void DrawBlended(const CameraView& view, const SortedItem& item, RenderStats& stats) override;
    void WarmUp(const CameraView& view, RenderStats& stats) override;

    const std::vector<ShadowCaster>& Casters() const { return m_casters; }
    // Changes whenever a renderer joins or leaves the static batches.
    uint64_t StaticGeneration() const { return m_staticGeneration; }
    // The top of the highest static shadow receiver under (x, z) that is at most `maxTop` high.
    bool GroundBelow(float x, float z, float maxTop, float& top) const;

    size_t StaticBatchCount() const { return m_chunks.size(); }
    // Which mesh programs WarmUp draws each path with: the untextured ones or the textured ones.
    bool warmUpTextured = false;

    // Static batches are drawn by this key, smallest first: nearest first, so that hidden pixels fail the
    // depth test before they are shaded; surfaces far wider than a cell (the sea) lie under and behind
    // what stands on them, so they go after everything else.
    static std::pair<bool, float> DrawOrder(const Bounds& bounds, const Vec3& eye);
    static constexpr float kBackdropSide = 4 * kCellSize;
    size_t StaticRendererCount() const;

private:
    struct ChunkKey {
        const Material* material;
        int layer;
        int cellX, cellZ;
        bool operator<(const ChunkKey& o) const {
            return std::tie(material, layer, cellX, cellZ) < std::tie(o.material, o.layer, o.cellX, o.cellZ);
        }
    };
    struct Chunk {
        std::shared_ptr<Material> material;  // keeps the key's address valid while the batch lives
        int layer = 0;
        std::vector<std::pair<Renderer*, uint32_t>> members;  // renderer and submesh
        bool dirty = true;
        GpuMesh gpu;
        Bounds bounds;
    };
    struct Tracked {
        Ref<Renderer> renderer;
        uint64_t version = ~0ull;
        const Mesh* mesh = nullptr;
        std::vector<const Material*> materials;
        std::vector<ShaderKind> kinds;
        int layer = 0;
        int stableFrames = 0;
        bool isStatic = false;
        bool receive = true;
        std::vector<ChunkKey> chunks;
        uint64_t seen = 0;
        Bounds world;
    };
    struct Item {
        GpuMesh* mesh;
        uint32_t submesh;
        Material* material;
        Mat4 model;
        Bounds world;
        int layer;
    };

    Tracked& Track(Renderer& renderer, const Bounds& world);
    void Join(Tracked& t);
    void Leave(const Renderer* address, Tracked& t);
    void RebuildChunks();
    void RebuildGround();
    // A run of instances drawn with one call: the first item of the run, the form of its mesh drawn, how many.
    struct Group {
        const Item* item;
        const GpuMesh* mesh;
        uint32_t count;
    };
    void DrawItemsInstanced(RenderStats& stats);

    RenderContext& m_context;
    uint64_t m_frame = 0;
    std::unordered_map<const Renderer*, Tracked> m_tracked;
    std::map<ChunkKey, Chunk> m_chunks;
    bool m_staticChanged = false;
    uint64_t m_staticGeneration = 0;
    bool m_warmTextured = false;  // the warm-up draws each path with the textured programs too
    std::vector<Item> m_opaque;   // dynamic opaque parts, sorted by (material, mesh, part)
    std::vector<Item> m_blended;  // parts with blended materials
    std::vector<ShadowCaster> m_casters;
    unsigned m_opaqueInstances = 0, m_blendedInstances = 0;
    std::vector<Mat4> m_matrices;
    std::vector<Group> m_groups;
    std::vector<std::pair<int, uint32_t>> m_runForms;  // form and item index of a run's visible items
    std::vector<std::pair<std::pair<bool, float>, Chunk*>> m_visibleChunks;
    std::vector<uint32_t> m_blendedVisible;  // indices into m_blended collected for the current camera

    // Static receivers by ground cell, for GroundBelow.
    static constexpr float kGroundCell = 4;
    std::vector<Bounds> m_receivers;
    std::unordered_map<int64_t, std::vector<uint32_t>> m_groundCells;
};

} // namespace mp
