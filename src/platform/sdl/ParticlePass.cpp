// Camera-facing particle quads.
#include "platform/sdl/ParticlePass.h"

#include "engine/fx/ParticleEmitter.h"
#include "engine/scene/SceneObject.h"
#include "platform/sdl/RenderContext.h"

namespace mp {

// Keeps the emitters that have live particles, offers each visible one as a single sorted item,
// and turns its particles into quads facing the camera when that item is drawn. Item indices refer
// to m_emitters, so they last until the next Prepare.
void ParticlePass::Prepare(const FrameScene& scene) {
    m_emitters.clear();
    for (ParticleEmitter* e : scene.emitters)
        if (!e->Particles().empty()) m_emitters.push_back(e);
}

void ParticlePass::CollectBlended(const CameraView& view, std::vector<SortedItem>& out) {
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        const ParticleEmitter& e = *m_emitters[i];
        if (!view.SeesLayer(e.Owner().Layer())) continue;
        Vec3 mean{0};
        for (const Particle& p : e.Particles()) mean += p.position;
        // Prepare left out empty emitters, so the count isn't zero. The mean position sorts the
        // whole emitter at one depth.
        mean /= static_cast<float>(e.Particles().size());
        out.push_back({view.Depth(mean), this, static_cast<uint32_t>(i)});
    }
}

void ParticlePass::DrawBlended(const CameraView& view, const SortedItem& item, RenderStats& stats) {
    const ParticleEmitter& e = *m_emitters[item.index];
    RenderContext& c = m_context;
    const Vec3 right = view.rotation * axis::Right;
    const Vec3 up = view.rotation * axis::Up;
    const unsigned texture = e.texture ? c.textures.Get(*e.texture).id : c.textures.SoftDisc().id;
    static const std::array<Vec2, 4> uv{Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)};
    for (const Particle& p : e.Particles()) {
        const float half = e.SizeOf(p) * 0.5f;
        if (half <= 0) continue;
        const Vec3 r = right * half, u = up * half;
        // The corners run bottom left, top left, top right, bottom right, and must keep the order
        // of `uv`.
        m_batch.Add(texture, {p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u}, uv, e.ColorOf(p));
    }
    c.DrawQuads(m_batch, view, true, stats);
}

} // namespace mp
