// Textured, coloured quads streamed to the GPU each frame and drawn in runs of the same texture:
// interface images and text, particles and 3D text all go through it.
#pragma once
#include "engine/core/Math.h"
#include "platform/sdl/RenderTypes.h"

#include <array>
#include <vector>

namespace mp {

class GlProgram;

// Fills the bound element buffer with the two triangles of each of `quads` quads (4 vertices apiece).
void UploadQuadIndices(size_t quads);

class QuadBatch {
public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    void Clear();
    // Corners in the order lower left, upper left, upper right, lower right; uv likewise. `color` is
    // straight alpha; the batch premultiplies it.
    void Add(unsigned texture, const std::array<Vec3, 4>& corners, const std::array<Vec2, 4>& uv, const Color& color);
    bool Empty() const { return m_vertices.empty(); }
    size_t QuadCount() const { return m_vertices.size() / 4; }
    // Uploads and draws every run with the quad program (already in use, its matrix set), then clears.
    void Draw(RenderStats& stats);

private:
    struct Vertex {
        float position[3];
        float uv[2];
        float color[4];
    };
    struct Run {
        unsigned texture;
        size_t firstQuad;
        size_t quadCount;
    };
    void EnsureBuffers(size_t quads);

    std::vector<Vertex> m_vertices;
    std::vector<Run> m_runs;
    unsigned m_vao = 0, m_vbo = 0, m_ibo = 0;
    size_t m_indexCapacity = 0;  // quads the index buffer covers
};

} // namespace mp
