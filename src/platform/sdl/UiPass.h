// The interface: every canvas's images (sprite or plain, tinted, faded, filled in part) and texts
// (with outlines), in the canvas's draw order, batched by texture.
#pragma once
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderTypes.h"
#include "platform/sdl/TextLayout.h"

namespace mp {

class Canvas;
class FontLibrary;
class Image;
class RenderContext;
class Text;

class UiPass {
public:
    explicit UiPass(RenderContext& context) : m_context(context) {}
    // Draws one canvas with the view it belongs to: its camera's, or the pixel view of an overlay.
    void Draw(Canvas& canvas, const CameraView& view, RenderStats& stats);
    // The view of overlay canvases: world units are pixels of a screen of this size.
    static CameraView OverlayView(int width, int height);
    // How a text is laid out when drawn at `pixelsPerUnit` (its face, weight, outline...).
    static TextStyle StyleOf(const Text& text, FontLibrary& fonts, float pixelsPerUnit);

private:
    void AddImage(Image& image);
    void AddText(Text& text, float pixelsPerUnit);

    RenderContext& m_context;
    QuadBatch m_batch;
};

} // namespace mp
