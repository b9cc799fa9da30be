// Blob placement on the ground below casters, and the two-step alpha-mask drawing.
#include "platform/sdl/BlobShadowPass.h"

#include "platform/sdl/MeshPass.h"
#include "platform/sdl/QuadBatch.h"
#include "platform/sdl/RenderContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace mp {
namespace {
constexpr float kLift = 0.02f;         // above the ground, against depth fighting
constexpr float kSpread = 1.6f;         // disc size against the footprint of a lifted caster: it shows around it
constexpr float kContactSpread = 1.3f;  // ... and of one standing on the ground: snug round its foot
constexpr float kContactHeight = 0.3f;  // how far above the ground a caster still counts as standing on it
constexpr float kContactDarkening = 0.35f;
constexpr float kLiftGrowth = 0.3f;     // a lifted caster's disc widens (and fades) as it rises
constexpr float kMinorShare = 1.0f;     // a thin caster's disc is round (a spinning coin must not drop a streak)
constexpr float kMinorFloor = 0.35f;    // ... up to this narrow side, so long bars keep long shadows
constexpr float kStepTolerance = 0.25f;  // of the caster's height: how far it may sink into its ground
} // namespace

BlobShadowPass::BlobShadowPass(RenderContext& context, MeshPass& meshes) : m_context(context), m_meshes(meshes) {}

BlobShadowPass::~BlobShadowPass() {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_ibo) glDeleteBuffers(1, &m_ibo);
}

void BlobShadowPass::Place(const ShadowCaster& c, std::vector<Blob>& out) const {
    const Environment& env = m_context.environment;
    const Vec3 center = Vec3(c.model * Vec4(c.local.Center(), 1));
    const float height = c.world.max.y - c.world.min.y;
    float ground = 0;
    if (!m_meshes.GroundBelow(center.x, center.z, c.world.min.y + height * kStepTolerance, ground)) return;
    const float above = std::max(0.0f, c.world.min.y - ground);
    if (above >= env.shadowFadeHeight) return;
    const float fade = 1 - above / env.shadowFadeHeight;
    // Standing on the ground: a tight, dark contact shadow just round the foot of it. Lifted: wider and
    // fainter the higher it is.
    const float contact = 1 - std::min(above / kContactHeight, 1.0f);
    const float strength = env.shadowStrength * fade * (1 + kContactDarkening * contact);
    // The footprint: the two longest of the box's half axes seen from above.
    const Vec3 half = c.local.Size() * 0.5f;
    std::array<Vec2, 3> axes;
    for (int i = 0; i < 3; ++i) axes[i] = Vec2(c.model[i].x, c.model[i].z) * half[i];
    std::sort(axes.begin(), axes.end(), [](const Vec2& a, const Vec2& b) { return glm::dot(a, a) > glm::dot(b, b); });
    const float major = glm::length(axes[0]);
    if (major < 1e-4f) return;
    // A thin caster (a coin on its edge) still drops a round-ish shadow, not a streak that turns with it.
    const float minor = std::max(glm::length(axes[1]), std::min(kMinorShare * major, kMinorFloor));
    const Vec2 majorDir = axes[0] / major;
    const float lifted = kSpread * (1 + kLiftGrowth * (1 - fade));
    const float grow = lifted + (kContactSpread - lifted) * contact;
    const Vec2 a = majorDir * (major * grow), b = Vec2(-majorDir.y, majorDir.x) * (minor * grow);
    const Vec2 mid{center.x, center.z};
    const float y = ground + kLift;
    Blob blob{c.layer, {}, {}};
    const Vec2 corners[4] = {mid - a - b, mid - a + b, mid + a + b, mid + a - b};
    const Vec2 disc[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    const Vec2 extent = glm::abs(a) + glm::abs(b);
    blob.bounds = {{mid.x - extent.x, y, mid.y - extent.y}, {mid.x + extent.x, y, mid.y + extent.y}};
    for (int i = 0; i < 4; ++i) blob.corners[i] = {{corners[i].x, y, corners[i].y}, {disc[i].x, disc[i].y, strength}};
    out.push_back(blob);
}

void BlobShadowPass::EnsureBuffers(size_t blobs) {
    if (!m_vao) {
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ibo);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, disc)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    }
    glBindVertexArray(m_vao);
    if (blobs > m_indexCapacity) {
        m_indexCapacity = std::max<size_t>(blobs * 2, 256);
        UploadQuadIndices(m_indexCapacity);
    }
    glBindVertexArray(0);
}

void BlobShadowPass::WarmUp(const CameraView& view, RenderStats& stats) {
    m_blobs.clear();
    Blob blob{0, {}, {{-1, 0, -1}, {1, 0, 1}}};
    const Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) blob.corners[i] = {{corners[i].x, 0, corners[i].y}, {corners[i].x, corners[i].y, 0.5f}};
    m_blobs.push_back(blob);
    EnsureBuffers(1);
    DrawOpaque(view, stats);
    m_blobs.clear();
}

void BlobShadowPass::Prepare(const FrameScene&) {
    const bool staticChanged = m_staticGeneration != m_meshes.StaticGeneration();
    if (staticChanged) m_staticBlobs.clear();
    m_staticGeneration = m_meshes.StaticGeneration();
    m_blobs.clear();
    for (const ShadowCaster& c : m_meshes.Casters()) {
        if (!c.isStatic) Place(c, m_blobs);
        else if (staticChanged) Place(c, m_staticBlobs);
    }
    const size_t total = m_blobs.size() + m_staticBlobs.size();
    if (total > 0) EnsureBuffers(total);
}

void BlobShadowPass::DrawOpaque(const CameraView& view, RenderStats& stats) {
    if (m_blobs.empty() && m_staticBlobs.empty()) return;
    // The blobs this camera sees, and the pixels they can touch (the darkening pass covers only those).
    m_vertices.clear();
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    bool behind = false;
    auto add = [&](const Blob& blob) {
        if (!view.SeesLayer(blob.layer) || !view.Sees(blob.bounds)) return;
        m_vertices.insert(m_vertices.end(), std::begin(blob.corners), std::end(blob.corners));
        for (const Vertex& v : blob.corners) {
            const Vec4 clip = view.viewProjection * Vec4(v.position[0], v.position[1], v.position[2], 1);
            if (clip.w <= 1e-4f) {
                behind = true;
                continue;
            }
            x0 = std::min(x0, clip.x / clip.w), x1 = std::max(x1, clip.x / clip.w);
            y0 = std::min(y0, clip.y / clip.w), y1 = std::max(y1, clip.y / clip.w);
        }
    };
    for (const Blob& blob : m_staticBlobs) add(blob);
    for (const Blob& blob : m_blobs) add(blob);
    if (m_vertices.empty()) return;
    const size_t count = m_vertices.size() / 4;
    if (behind) x0 = y0 = -1, x1 = y1 = 1;
    const int* vp = view.viewport;
    const int sx0 = std::clamp(static_cast<int>(std::floor(vp[0] + (x0 * 0.5f + 0.5f) * vp[2])) - 1, vp[0], vp[0] + vp[2]);
    const int sx1 = std::clamp(static_cast<int>(std::ceil(vp[0] + (x1 * 0.5f + 0.5f) * vp[2])) + 1, vp[0], vp[0] + vp[2]);
    const int sy0 = std::clamp(static_cast<int>(std::floor(vp[1] + (y0 * 0.5f + 0.5f) * vp[3])) - 1, vp[1], vp[1] + vp[3]);
    const int sy1 = std::clamp(static_cast<int>(std::ceil(vp[1] + (y1 * 0.5f + 0.5f) * vp[3])) + 1, vp[1], vp[1] + vp[3]);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data(), GL_STREAM_DRAW);
    glScissor(sx0, sy0, sx1 - sx0, sy1 - sy0);

    RenderContext& c = m_context;
    const Environment& env = c.environment;

    // Only the discs' own quads are touched, each pixel of them darkened once: the stencil marks them.
    for (GlProgram* program : {&c.blob, &c.shade}) {
        program->Use();
        program->Set("uViewProjection", view.viewProjection);
        program->Set("uCameraPosition", view.position);
        program->Set("uFog", Vec2(env.fogStart, env.fogEnd));
    }
    c.shade.Set("uShadowColor", env.shadowColor);
    c.SetCull(false);
    glBindVertexArray(m_vao);
    const auto drawQuads = [&] {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    };
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glEnable(GL_BLEND);

    // 1. Where a quad shows on the ground: alpha to 0, stencil to 1.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    c.SetDepth(true, false);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glBlendFunc(GL_ZERO, GL_ZERO);
    drawQuads();

    // 2. The strongest disc per pixel into the alpha.
    c.blob.Use();
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    glBlendFunc(GL_ONE, GL_ONE);
    drawQuads();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBlendEquation(GL_FUNC_ADD);
    stats.triangles += static_cast<int>(count * 2);
    stats.blobs += static_cast<int>(count);

    // 3. The shadow colour over the picture by that alpha, once per marked pixel (its mark cleared as it
    //    goes), leaving the alpha opaque and the stencil as it was.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    c.shade.Use();
    c.SetDepth(false, false);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ZERO);
    drawQuads();
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
    c.SetBlend(Blend::Off);
    glScissor(vp[0], vp[1], vp[2], vp[3]);
}

} // namespace mp
