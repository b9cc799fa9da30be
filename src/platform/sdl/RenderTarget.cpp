// Offscreen frame buffer, its copy to the window, read-back and PNG files.
#include "platform/sdl/RenderTarget.h"

#include "platform/sdl/WindowFit.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <cstring>

namespace mp {

// Keeps an offscreen picture, copies it to the window, reads it back and writes such pixels to a
// PNG. Resize must come before the target is bound, copied or read, since it creates the buffers.
// BlitToWindow and Read go through a single-sample copy where a multisampled picture cannot be
// used directly, and both leave the offscreen buffer bound for further drawing. Read returns rows
// from the bottom up, and SavePng turns them over.
bool SavePng(const Pixels& pixels, const std::filesystem::path& file, std::string& error) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        error = "empty picture";
        return false;
    }
    // Opaque RGB: the alpha channel holds renderer scratch values, not transparency.
    std::vector<uint8_t> rgb(static_cast<size_t>(pixels.width) * pixels.height * 3);
    // Row y of the file comes from row height - 1 - y of the picture: at height 3, file row 0 is
    // picture row 2.
    for (int y = 0; y < pixels.height; ++y) {
        const int from = pixels.height - 1 - y;
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.At(x, from);
            uint8_t* q = &rgb[(static_cast<size_t>(y) * pixels.width + x) * 3];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    }
    // The surface uses the memory of rgb without copying it, so rgb has to outlive the surface.
    // Rows are packed at three bytes a pixel, hence the pitch.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), pixels.width, pixels.height, 24,
                                                              pixels.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    const int result = IMG_SavePNG(surface, file.string().c_str());
    // Freed before the result is checked, so success and failure both release it.
    SDL_FreeSurface(surface);
    if (result != 0) {
        error = IMG_GetError();
        return false;
    }
    return true;
}

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_resolveFbo) glDeleteFramebuffers(1, &m_resolveFbo);
    if (m_color) glDeleteRenderbuffers(1, &m_color);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
    if (m_resolveColor) glDeleteRenderbuffers(1, &m_resolveColor);
    // Zeroed names make a second Release harmless and tell Resize that there is no buffer to keep.
    m_fbo = m_resolveFbo = m_color = m_depth = m_resolveColor = 0;
}

void RenderTarget::Resize(int width, int height, int samples) {
    // A size of zero or less becomes 1 before the comparison, so GL is not asked for empty
    // storage.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_width && height == m_height && samples == m_samples && m_fbo) return;
    // From here the old picture is lost and the new buffers hold undefined contents until they are
    // cleared or drawn. Resize then leaves the new frame buffer bound, while the early return
    // above leaves the binding as it was.
    Release();
    m_width = width;
    m_height = height;
    m_samples = samples;
    glGenRenderbuffers(1, &m_color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    // Zero samples gives ordinary single-sample storage, so one call serves both kinds.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    // Only colour gets a single-sample copy; depth and stencil are not resolved.
    if (samples > 0) {
        glGenRenderbuffers(1, &m_resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveColor);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

void RenderTarget::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, m_fbo); }

void RenderTarget::BlitToWindow(int windowWidth, int windowHeight) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A multisampled source must be copied at its own size; the drawable matches it in the normal case.
    const bool sameSize = windowWidth == m_width && windowHeight == m_height;
    // Resolves at the picture's own size first, then makes the copy the source, so that the last
    // blit may scale it.
    if (m_samples > 0 && !sameSize) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    // A window of another shape shows the whole picture with bars beside it.
    const Rect box = Letterbox({static_cast<float>(m_width), static_cast<float>(m_height)},
                               {static_cast<float>(windowWidth), static_cast<float>(windowHeight)});
    // Paints the bars black. At equal sizes the picture covers the whole window and no clear is
    // needed.
    if (!sameSize) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Nearest copies pixels unchanged at equal size; linear smooths them when the picture is
    // scaled.
    glBlitFramebuffer(0, 0, m_width, m_height, static_cast<GLint>(box.x), static_cast<GLint>(box.y), static_cast<GLint>(box.x + box.width),
                      static_cast<GLint>(box.y + box.height), GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // GL_FRAMEBUFFER sets both the read and the draw binding, so later drawing lands in the
    // offscreen picture and not in the window.
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

Pixels RenderTarget::Read() const {
    Pixels out;
    out.width = m_width;
    out.height = m_height;
    out.rgba.resize(static_cast<size_t>(m_width) * m_height * 4);
    // glReadPixels cannot read a multisampled frame buffer, so the picture is resolved first and
    // read from the copy.
    if (m_samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    }
    // Rows must be packed to fit the vector exactly. At width 3 a row is 12 bytes, which an
    // alignment of 8 set elsewhere would pad to 16 and so write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    return out;
}

} // namespace mp
