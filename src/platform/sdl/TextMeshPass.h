// 3D text (numbers on boxes and lamps): glyph quads in the object's plane, readable from its -Z side,
// blended with the other see-through things.
#pragma once
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderTypes.h"

#include <vector>

namespace mp {

class RenderContext;

class TextMeshPass : public ScenePass {
public:
    explicit TextMeshPass(RenderContext& context) : m_context(context) {}
    void Prepare(const FrameScene& scene) override;
    void CollectBlended(const CameraView& view, std::vector<SortedItem>& out) override;
    void DrawBlended(const CameraView& view, const SortedItem& item, RenderStats& stats) override;

    // Glyphs are rasterised at one of a few sizes by how tall the text shows, so the atlas stays small.
    static int PixelBucket(float screenHeight);

private:
    RenderContext& m_context;
    std::vector<TextMesh*> m_texts;
    QuadBatch m_batch;
};

} // namespace mp
