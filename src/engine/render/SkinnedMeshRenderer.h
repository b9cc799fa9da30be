// A mesh with blend shapes: weights by index (0..100) and the deformed copy the renderer draws.
#pragma once
#include "engine/render/MeshRenderer.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mp {

// Deformed positions are base + sum(weight / 100 * delta), normals likewise then normalised. The copy is
// rebuilt on the first ask after a weight or the mesh changed, never per frame for nothing.
// With a `weightSource`, the weights are that renderer's own, shape by shape index (one step: a source that
// follows another passes on its own weights, so no loop can form): the runner's limbs and head follow the
// thin and fat of the body the game shapes, without the game knowing of them.
class SkinnedMeshRenderer : public Renderer {
    MP_COMPONENT(SkinnedMeshRenderer)
public:
    Ref<SkinnedMeshRenderer> weightSource;

    template <class V>
    void Fields(V& v) {
        RendererFields(v);
        v("blendShapeWeights", m_weights);
        v("weightSource", weightSource);
    }

    int BlendShapeCount() const { return mesh ? mesh->BlendShapeCount() : 0; }
    // Index of the mesh's blend shape of that name ("thin", "fat"), -1 when there is none.
    int GetBlendShapeIndex(std::string_view name) const { return mesh ? mesh->BlendShapeIndex(name) : -1; }
    // An index the mesh does not have is ignored. Weights past 0..100 extrapolate the shape.
    void SetBlendShapeWeight(int index, float weight);
    // 0 for an index the mesh does not have; the source's weight while following one.
    float GetBlendShapeWeight(int index) const;

    // The mesh to draw, in the object's local space: the mesh itself while every weight is 0, else the
    // deformed copy. Null without a mesh.
    const Mesh* DeformedMesh();
    // Bumps each time the deformed copy is rebuilt, so a renderer re-uploads only then.
    uint64_t DeformVersion() const { return m_version; }

private:
    // Follows a change of the mesh field: weights sized to its shapes, copy out of date.
    void Track();
    // Takes the weight source's weights, if there is one.
    void Follow();
    // The weight set on this renderer, whatever it follows.
    float OwnWeight(int index) const;

    std::vector<float> m_weights;
    std::shared_ptr<Mesh> m_source;  // the mesh the weights and the copy belong to
    Mesh m_deformed;
    bool m_copyMade = false;
    bool m_dirty = true;
    uint64_t m_version = 0;
};

} // namespace mp
