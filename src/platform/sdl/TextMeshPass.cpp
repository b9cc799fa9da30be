// Laying out and placing 3D text.
#include "platform/sdl/TextMeshPass.h"

#include "engine/fx/TextMesh.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "platform/sdl/RenderContext.h"
#include "platform/sdl/TextLayout.h"

#include <cmath>

namespace mp {

// Doubles from 16 until the bucket covers the shown height plus a quarter, stopping at 128. A
// height of 12 asks for 15 and gets 16, a height of 32 asks for 40 and gets 64, and anything above
// 51.2 gets 128.
int TextMeshPass::PixelBucket(float screenHeight) {
    int bucket = 16;
    while (bucket < 128 && bucket < screenHeight * 1.25f) bucket *= 2;
    return bucket;
}

void TextMeshPass::Prepare(const FrameScene& scene) {
    m_texts.clear();
    for (TextMesh* t : scene.textMeshes)
        if (!t->text.empty() && t->characterSize > 0) m_texts.push_back(t);
}

// Each item carries an index into m_texts, which DrawBlended reads back, so Prepare must not
// refill the list between collecting and drawing.
void TextMeshPass::CollectBlended(const CameraView& view, std::vector<SortedItem>& out) {
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const TextMesh& t = *m_texts[i];
        if (!view.SeesLayer(t.Owner().Layer())) continue;
        const Vec3 at = t.GetTransform().Position();
        const float depth = view.Depth(at);
        if (depth <= 0) continue;
        out.push_back({depth, this, static_cast<uint32_t>(i)});
    }
}

void TextMeshPass::DrawBlended(const CameraView& view, const SortedItem& item, RenderStats& stats) {
    const TextMesh& t = *m_texts[item.index];
    RenderContext& c = m_context;
    const Transform& tr = t.GetTransform();
    Mat4 model = tr.LocalToWorld();
    if (t.faceCamera)
        model = glm::translate(Mat4(1.0f), tr.Position()) * glm::mat4_cast(view.rotation) * glm::scale(Mat4(1.0f), tr.LossyScale());
    // The second column is the local up axis in world space, so its length turns characterSize
    // into a world height.
    const float scale = glm::length(Vec3(model[1]));

    // How tall a line shows on the screen decides the raster size.
    float shown = 32;
    // Without a perspective camera the height stays at 32, which selects the 64 pixel bucket.
    if (view.camera && !view.camera->orthographic) {
        const float distance = std::max(view.Depth(tr.Position()), 0.01f);
        // World height the camera sees at the text's depth. With a 60 degree field at distance 10
        // it is about 11.5, so a text 1 unit tall in a 1080 pixel viewport shows about 94 pixels
        // and takes the 128 bucket.
        const float viewHeight = 2 * distance * std::tan(view.camera->VerticalFieldOfView() * kDegToRad * 0.5f);
        shown = t.characterSize * scale / viewHeight * static_cast<float>(view.viewport[3]);
    }
    TextStyle style;
    style.size = t.characterSize;
    // LayoutText multiplies this by the size again, which gives back exactly the bucket as the
    // raster size.
    style.pixelsPerUnit = static_cast<float>(PixelBucket(shown)) / t.characterSize;
    style.bold = t.bold;
    if (t.font) {
        style.face = c.fonts.AddFace(t.font->file.string());
        if (t.bold) style.weight = t.characterSize * 0.035f;  // one cut: bold draws it heavier
    }
    style.outlineWidth = t.outlineWidth;
    style.alignment = TextAnchor::MiddleCenter;
    style.wrap = false;
    // In an empty rectangle at the origin, centred alignment puts the middle of the text block on
    // the object's own position.
    const TextLayoutResult layout = LayoutText(c.fonts, t.text, style, Rect{0, 0, 0, 0});
    for (const GlyphQuad& q : layout.quads) {
        const Vec2 lo = q.local.Min(), hi = q.local.Max();
        auto place = [&](float x, float y) { return Vec3(model * Vec4(x, y, 0, 1)); };
        m_batch.Add(q.texture, {place(lo.x, lo.y), place(lo.x, hi.y), place(hi.x, hi.y), place(hi.x, lo.y)},
                    {Vec2(q.uv0.x, q.uv0.y), Vec2(q.uv0.x, q.uv1.y), Vec2(q.uv1.x, q.uv1.y), Vec2(q.uv1.x, q.uv0.y)},
                    q.outline ? t.outlineColor : t.color);
    }
    c.DrawQuads(m_batch, view, true, stats);
}

} // namespace mp
