// Round blob shadows: a soft dark disc on the static scenery below every renderer that casts one,
// fading as the caster rises. The discs go into the alpha channel taking the darkest where they
// overlap (so a many-part character leaves one shadow, not a stack), then darken the picture once.
#pragma once
#include "platform/sdl/RenderTypes.h"

#include <vector>

namespace mp {

class MeshPass;
class RenderContext;

class BlobShadowPass : public ScenePass {
public:
    BlobShadowPass(RenderContext& context, MeshPass& meshes);
    ~BlobShadowPass() override;

    void Prepare(const FrameScene& scene) override;
    // Drawn after the opaque meshes of the camera and before anything blended.
    void DrawOpaque(const CameraView& view, RenderStats& stats) override;

    size_t BlobCount() const { return m_blobs.size(); }

private:
    struct Vertex {
        float position[3];
        float disc[3];  // -1..1 across the disc, strength
    };
    struct Blob {
        int layer;
        Vertex corners[4];
    };

    RenderContext& m_context;
    MeshPass& m_meshes;
    std::vector<Blob> m_blobs;  // sorted by layer
    std::vector<Vertex> m_vertices;
    unsigned m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_indexCapacity = 0;
};

} // namespace mp
