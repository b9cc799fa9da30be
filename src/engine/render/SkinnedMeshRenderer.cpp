// Blend-shape weights and the lazily rebuilt deformed mesh.
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/assets/Fields.h"

namespace mp {

// DeformedMesh ties the parts together: Track fits the weights to the current mesh, Follow pulls
// in a source's weights, and the result is the base mesh or a copy with weighted deltas added.
// Track and SetBlendShapeWeight mark the copy stale through m_dirty, which DeformedMesh clears
// after a rebuild. m_copyMade separates a new mesh, which needs everything copied, from a new
// weight, which needs just positions and normals redone.
MP_REGISTER_COMPONENT(SkinnedMeshRenderer);

void SkinnedMeshRenderer::Track() {
    // The size test also catches a weight list replaced by loaded data while the mesh stayed the
    // same.
    if (mesh == m_source && (!mesh || m_weights.size() == static_cast<size_t>(mesh->BlendShapeCount()))) return;
    m_source = mesh;
    // Weights given before the mesh (data files) keep their values for the shapes it has.
    m_weights.resize(mesh ? static_cast<size_t>(mesh->BlendShapeCount()) : m_weights.size(), 0.0f);
    m_copyMade = false;
    m_dirty = true;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    Track();
    if (!mesh || index < 0 || index >= mesh->BlendShapeCount()) return;
    float& w = m_weights[static_cast<size_t>(index)];
    // Follow sets every weight on each DeformedMesh call, so without this test a follower would
    // rebuild each time.
    if (w == weight) return;
    w = weight;
    m_dirty = true;
}

float SkinnedMeshRenderer::OwnWeight(int index) const {
    // A const method cannot call Track, so m_weights may still be sized for an earlier mesh.
    if (!mesh || index < 0 || index >= mesh->BlendShapeCount() || static_cast<size_t>(index) >= m_weights.size()) return 0;
    return m_weights[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::Follow() {
    const SkinnedMeshRenderer* source = weightSource.Get();
    if (!source || source == this) return;
    // A shape the source lacks reads as 0 and overwrites the weight held here.
    for (int i = 0; i < BlendShapeCount(); ++i) SetBlendShapeWeight(i, source->OwnWeight(i));
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    const SkinnedMeshRenderer* source = weightSource.Get();
    if (source && source != this && index >= 0 && index < BlendShapeCount()) return source->OwnWeight(index);
    return OwnWeight(index);
}

const Mesh* SkinnedMeshRenderer::DeformedMesh() {
    Track();
    Follow();
    if (!mesh) return nullptr;
    bool any = false;
    for (float w : m_weights) any = any || w != 0;
    // The version stays put here, so the switch between mesh and copy shows in the returned
    // pointer alone.
    if (!any) return mesh.get();
    if (!m_dirty && m_copyMade) return &m_deformed;

    const Mesh& base = *mesh;
    if (!m_copyMade) {
        // Everything but positions and normals is the base mesh's; the shapes themselves are not needed.
        m_deformed.path = base.path;
        m_deformed.name = base.name;
        m_deformed.colors = base.colors;
        m_deformed.uvs = base.uvs;
        m_deformed.indices = base.indices;
        m_deformed.submeshes = base.submeshes;
        m_deformed.blendShapes.clear();
        m_copyMade = true;
    }
    // Restarting from the base keeps deltas from piling up: weight 50 and then 60 gives 0.6 of the
    // delta, not 1.1.
    m_deformed.positions = base.positions;
    m_deformed.normals = base.normals;
    bool normalsMoved = false;
    for (size_t s = 0; s < base.blendShapes.size(); ++s) {
        const float k = m_weights[s] / 100.0f;
        if (k == 0) continue;
        const BlendShape& shape = base.blendShapes[s];
        const size_t n = std::min(shape.deltaPositions.size(), m_deformed.positions.size());
        for (size_t i = 0; i < n; ++i) m_deformed.positions[i] += k * shape.deltaPositions[i];
        if (!shape.deltaNormals.empty() && m_deformed.normals.size() == shape.deltaNormals.size()) {
            for (size_t i = 0; i < m_deformed.normals.size(); ++i) m_deformed.normals[i] += k * shape.deltaNormals[i];
            normalsMoved = true;
        }
    }
    if (normalsMoved)
        for (Vec3& nrm : m_deformed.normals) {
            const float len = glm::length(nrm);
            // A normal cancelled to nearly zero is left as it is, since dividing by its length
            // could give NaN.
            if (len > 1e-12f) nrm /= len;
        }
    m_dirty = false;
    ++m_version;
    return &m_deformed;
}

} // namespace mp
