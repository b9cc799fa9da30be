// Interface quads: images and glyphs placed through each widget's transform.
#include "platform/sdl/UiPass.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sdl/RenderContext.h"
#include "platform/sdl/TextLayout.h"

namespace mp {
namespace {
// Extra stroke of a bold text in a shipped face, as a share of its size.
constexpr float kShippedBoldWeight = 0.035f;

// The order is lower left, upper left, upper right, lower right. UvCorners uses the same order,
// and the two must stay in step or pictures come out turned or mirrored.
std::array<Vec3, 4> Corners(const Mat4& model, const Rect& r) {
    auto place = [&](float x, float y) { return Vec3(model * Vec4(x, y, 0, 1)); };
    return {place(r.x, r.y), place(r.x, r.y + r.height), place(r.x + r.width, r.y + r.height), place(r.x + r.width, r.y)};
}
std::array<Vec2, 4> UvCorners(Vec2 lo, Vec2 hi) { return {lo, Vec2(lo.x, hi.y), hi, Vec2(hi.x, lo.y)}; }
} // namespace

// One unit is one pixel, with the origin at the lower left. No camera is set, and Draw takes that
// as the sign of an overlay.
CameraView UiPass::OverlayView(int width, int height) {
    CameraView view;
    view.projection = glm::orthoLH_NO(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1000.0f, 1000.0f);
    view.viewProjection = view.projection;
    view.viewport[2] = width;
    view.viewport[3] = height;
    view.frustum = Frustum::FromMatrix(view.viewProjection);
    return view;
}

// Quads enter the batch in the order the canvas lists its graphics; graphics that are neither
// images nor texts are passed over.
void UiPass::Draw(Canvas& canvas, const CameraView& view, RenderStats& stats) {
    const float pixelsPerUnit = canvas.ScaleFactor();
    for (Graphic* g : canvas.Graphics()) {
        if (auto* image = dynamic_cast<Image*>(g)) AddImage(*image);
        else if (auto* text = dynamic_cast<Text*>(g)) AddText(*text, pixelsPerUnit);
    }
    // A camera's canvas sits in its scene: nearer objects cover it. Overlays cover everything.
    m_context.DrawQuads(m_batch, view, view.camera != nullptr, stats);
}

void UiPass::AddImage(Image& image) {
    RectTransform* rt = image.GetRectTransform();
    if (!rt) return;
    // The layout must be up to date before the drawn part is worked out from the rectangle.
    rt->EnsureLaidOut();
    Rect local, uv;
    image.DrawnPart(local, uv);
    if (local.width <= 0 || local.height <= 0) return;
    const auto& sprite = image.ActiveSprite();
    // With no sprite, the white texture lets the draw colour fill the rectangle unchanged.
    const unsigned texture = sprite ? m_context.textures.Get(*sprite).id : m_context.textures.White().id;
    m_batch.Add(texture, Corners(image.GetTransform().LocalToWorld(), local), UvCorners(uv.Min(), uv.Max()), image.DrawColor());
}

// Without a font the face stays -1, so LayoutText picks the system's bold or regular face and no
// extra weight is needed. With a font, bold text of size 40 gets a stroke of 1.4 units, which at 2
// pixels per unit rounds to 3 pixels. Wrapping keeps its default, on.
TextStyle UiPass::StyleOf(const Text& text, FontLibrary& fonts, float pixelsPerUnit) {
    TextStyle style;
    style.size = static_cast<float>(text.fontSize);
    style.pixelsPerUnit = pixelsPerUnit;
    style.bold = text.bold;
    if (text.font) {
        style.face = fonts.AddFace(text.font->file.string());
        // A shipped face has one cut: bold draws it heavier.
        if (text.bold) style.weight = text.fontSize * kShippedBoldWeight;
    }
    style.outlineWidth = text.outlineWidth;
    style.alignment = text.alignment;
    return style;
}

void UiPass::AddText(Text& text, float pixelsPerUnit) {
    if (text.text.empty()) return;
    RectTransform* rt = text.GetRectTransform();
    if (!rt) return;
    rt->EnsureLaidOut();
    const TextStyle style = StyleOf(text, m_context.fonts, pixelsPerUnit);
    // Glyphs are laid out in the widget's own units, while pixelsPerUnit only sets how finely they
    // are rasterised; the model matrix then places them.
    const TextLayoutResult layout = LayoutText(m_context.fonts, text.text, style, rt->GetRect());
    const Mat4& model = text.GetTransform().LocalToWorld();
    const Color fill = text.DrawColor();
    Color outline = text.outlineColor;
    outline.a *= fill.a;  // fading the text fades its outline
    for (const GlyphQuad& q : layout.quads)
        m_batch.Add(q.texture, Corners(model, q.local), UvCorners(q.uv0, q.uv1), q.outline ? outline : fill);
}

} // namespace mp
