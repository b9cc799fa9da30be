// The offscreen picture the renderer draws into: colour with alpha (the blob shadows use it), depth and
// stencil, optionally multisampled. The window gets a copy; screenshots and tests read it back.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mp {

// An RGBA picture, rows from the bottom up as GL reads them.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // RGBA at (x, y), (0,0) the bottom-left pixel.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Writes a PNG (top row first, as image files are); false with `error` set on failure.
bool SavePng(const Pixels& pixels, const std::filesystem::path& file, std::string& error);

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // (Re)creates the buffers when the size or sample count changes.
    void Resize(int width, int height, int samples = 0);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Samples() const { return m_samples; }
    // Makes the target the frame buffer drawn into.
    void Bind() const;
    // Copies the picture to the window's frame buffer, stretched to its size.
    void BlitToWindow(int windowWidth, int windowHeight) const;
    // The picture as it is now (a multisampled one is resolved first).
    Pixels Read() const;

private:
    void Release();

    int m_width = 0, m_height = 0, m_samples = 0;
    unsigned m_fbo = 0, m_color = 0, m_depth = 0;
    // Single-sample copy that a multisampled picture is resolved into for reading.
    unsigned m_resolveFbo = 0, m_resolveColor = 0;
};

} // namespace mp
