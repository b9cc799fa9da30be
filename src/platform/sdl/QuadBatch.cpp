// Quad streaming: one vertex buffer refilled per draw, a shared index pattern, runs by texture.
#include "platform/sdl/QuadBatch.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace mp {

// Gathers quads in CPU memory and streams them to GL in one upload per Draw. Add appends four
// vertices and extends or opens a run, and Draw issues one call per run, then empties the batch
// for refilling. The GL objects are made at the first non-empty Draw, so a batch that never drew
// deletes nothing here; otherwise the GL context must still be current.
QuadBatch::~QuadBatch() {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_ibo) glDeleteBuffers(1, &m_ibo);
}

void QuadBatch::Clear() {
    m_vertices.clear();
    m_runs.clear();
}

void QuadBatch::Add(unsigned texture, const std::array<Vec3, 4>& corners, const std::array<Vec2, 4>& uv, const Color& color) {
    if (color.a <= 0) return;
    const size_t quad = m_vertices.size() / 4;
    // Only the last run can grow, which keeps the quads in the order they were added, as blending
    // needs. Textures A, A, B, A give three runs of 2, 1 and 1 quads.
    if (m_runs.empty() || m_runs.back().texture != texture) m_runs.push_back({texture, quad, 0});
    ++m_runs.back().quadCount;
    for (int i = 0; i < 4; ++i) {
        Vertex v{};
        v.position[0] = corners[i].x, v.position[1] = corners[i].y, v.position[2] = corners[i].z;
        v.uv[0] = uv[i].x, v.uv[1] = uv[i].y;
        // Red 1 at alpha 0.5 is stored as 0.5, ready for a blend that adds the source unscaled.
        v.color[0] = color.r * color.a, v.color[1] = color.g * color.a, v.color[2] = color.b * color.a, v.color[3] = color.a;
        m_vertices.push_back(v);
    }
}

void UploadQuadIndices(size_t quads) {
    std::vector<uint32_t> indices;
    indices.reserve(quads * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t b = q * 4;
        // Both triangles share the diagonal from the first to the third corner: quad 1 gets 4, 5,
        // 6 and 4, 6, 7.
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
}

void QuadBatch::EnsureBuffers(size_t quads) {
    if (!m_vao) {
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ibo);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
        // The vertex array records this binding, so binding m_vao later brings the index buffer
        // back with it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    }
    glBindVertexArray(m_vao);
    if (quads > m_indexCapacity) {
        // The indices do not depend on the quads' contents, so they are uploaded again only on
        // growth. From an empty buffer, 3000 quads step through 1024 and 2048 to 4096.
        size_t capacity = std::max<size_t>(m_indexCapacity * 2, 1024);
        while (capacity < quads) capacity *= 2;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        UploadQuadIndices(capacity);
        m_indexCapacity = capacity;
    }
}

void QuadBatch::Draw(RenderStats& stats) {
    if (m_vertices.empty()) return;
    EnsureBuffers(m_vertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Orphaning the old storage lets the driver keep drawing from it while we refill.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data());
    glActiveTexture(GL_TEXTURE0);
    for (const Run& run : m_runs) {
        glBindTexture(GL_TEXTURE_2D, run.texture);
        // The last argument is a byte offset into the index buffer: a run starting at quad 3
        // begins at 3 * 6 * 4 = 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.firstQuad * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(run.quadCount * 2);
    }
    glBindVertexArray(0);
    Clear();
}

} // namespace mp
