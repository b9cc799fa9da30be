// Renderer materials: shared assets until the first ask, then copies of the renderer's own.
#include "engine/render/MeshRenderer.h"

#include "engine/assets/Fields.h"

namespace mp {

MP_REGISTER_COMPONENT(MeshRenderer);

const std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
    if (!m_ownMade) {
        m_own.clear();
        m_own.reserve(m_shared.size());
        // Null entries stay in place so that later materials keep their submesh index.
        for (const auto& m : m_shared) m_own.push_back(m ? m->Instantiate() : nullptr);
        m_ownMade = true;
    }
    return m_own;
}

// Goes through Materials(), so even a read makes the renderer's own copies.
Material* Renderer::GetMaterial(size_t index) {
    const auto& own = Materials();
    return index < own.size() ? own[index].get() : nullptr;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    m_own = std::move(materials);
    // Without this the next Materials() call would replace the given list with copies of the
    // shared one.
    m_ownMade = true;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    m_shared = std::move(materials);
    m_own.clear();
    // Makes the next Materials() call copy from the new shared list.
    m_ownMade = false;
}

} // namespace mp
