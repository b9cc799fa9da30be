// Particles: each live emitter's particles as soft round quads facing the camera, blended with the
// other see-through things from the farthest to the nearest.
#pragma once
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderTypes.h"

#include <vector>

namespace mp {

class RenderContext;

class ParticlePass : public ScenePass {
public:
    explicit ParticlePass(RenderContext& context) : m_context(context) {}
    void Prepare(const FrameScene& scene) override;
    void CollectBlended(const CameraView& view, std::vector<SortedItem>& out) override;
    void DrawBlended(const CameraView& view, const SortedItem& item, RenderStats& stats) override;

private:
    RenderContext& m_context;
    std::vector<ParticleEmitter*> m_emitters;
    QuadBatch m_batch;
};

} // namespace mp
