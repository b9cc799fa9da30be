// Draws a mesh with materials; Renderer is the part shared with the skinned renderer.
#pragma once
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace mp {

// Mesh, materials and shadow flags. Material i draws submesh i. The materials the data gives are shared
// assets; the first ask for Materials() gives the renderer copies of its own, so a change through them
// shows on this renderer only and the asset stays as it was.
class Renderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    bool castShadow = true;     // drops a round blob shadow on what is below it
    bool receiveShadow = true;  // shows the blob shadows of others

    // The renderer's own materials, copied from the shared ones on the first call.
    const std::vector<std::shared_ptr<Material>>& Materials();
    // Material i of Materials(), or null.
    Material* GetMaterial(size_t index);
    // Replaces the renderer's own materials (taken as they are, not copied).
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return m_shared; }
    // Replaces the shared materials and forgets the renderer's own copies.
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // Whether the renderer has its own copies (then it no longer batches with its shared materials).
    bool HasOwnMaterials() const { return m_ownMade; }
    // What to draw with: the renderer's own copies once it has them, else the shared materials.
    const std::vector<std::shared_ptr<Material>>& DrawMaterials() const { return m_ownMade ? m_own : m_shared; }

protected:
    template <class V>
    void RendererFields(V& v) {
        v("mesh", mesh);
        v("materials", m_shared);
        v("castShadow", castShadow);
        v("receiveShadow", receiveShadow);
    }

private:
    std::vector<std::shared_ptr<Material>> m_shared;
    std::vector<std::shared_ptr<Material>> m_own;
    bool m_ownMade = false;
};

// A rigid mesh. One that never changes materials at run time can be batched with others of the same
// shared materials.
class MeshRenderer : public Renderer {
    MP_COMPONENT(MeshRenderer)
public:
    template <class V>
    void Fields(V& v) { RendererFields(v); }
};

} // namespace mp
