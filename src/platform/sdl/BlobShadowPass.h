// Round blob shadows: a soft dark disc on the static scenery below every renderer that casts one,
// fading as the caster rises. The discs go into the alpha channel taking the darkest where they
// overlap (so a many-part character leaves one shadow, not a stack), then darken the picture once.
#pragma once
#include "platform/sdl/RenderTypes.h"

#include <vector>

namespace mp {

class MeshPass;
class RenderContext;

struct ShadowCaster;

class BlobShadowPass : public ScenePass {
public:
    BlobShadowPass(RenderContext& context, MeshPass& meshes);
    ~BlobShadowPass() override;

    void Prepare(const FrameScene& scene) override;
    // Drawn after the opaque meshes of the camera and before anything blended.
    void DrawOpaque(const CameraView& view, RenderStats& stats) override;
    void WarmUp(const CameraView& view, RenderStats& stats) override;

    size_t BlobCount() const { return m_blobs.size() + m_staticBlobs.size(); }

private:
    struct Vertex {
        float position[3];
        float disc[3];  // -1..1 across the disc, strength
    };
    struct Blob {
        int layer;
        Vertex corners[4];
        Bounds bounds;
    };

    RenderContext& m_context;
    MeshPass& m_meshes;
    // Creates the vertex array, and an index buffer for at least this many blobs.
    void EnsureBuffers(size_t blobs);
    // Adds the blob of one caster, if it has ground below it.
    void Place(const ShadowCaster& caster, std::vector<Blob>& out) const;

    std::vector<Blob> m_staticBlobs;  // of static casters, kept while the static scenery stays
    uint64_t m_staticGeneration = ~0ull;
    std::vector<Blob> m_blobs;        // of moving casters, each frame
    std::vector<Vertex> m_vertices;   // of the blobs the current camera sees
    unsigned m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_indexCapacity = 0;
};

} // namespace mp
