// The scroll of a renderer's main texture.
#include "engine/render/TextureScroller.h"

#include "engine/assets/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"

#include <cmath>

namespace mp {

// Each update advances an offset by speed and frame time and writes it to the chosen material,
// doing nothing when the renderer or material is absent.
MP_REGISTER_COMPONENT(TextureScroller);

void TextureScroller::Update() {
    Renderer* r = GetComponent<Renderer>();
    if (!r || materialIndex < 0) return;
    Material* m = r->GetMaterial(static_cast<size_t>(materialIndex));
    if (!m) return;
    const Clock& clock = GetWorld().Time();
    const float dt = useRealTime ? clock.unscaledDeltaTime : clock.deltaTime;
    m_offset += speed * dt;
    // Floor wraps both directions: 1.03 becomes 0.03, and -0.02 becomes 0.98.
    m_offset -= glm::floor(m_offset);
    m->SetTextureOffset(Material::kMainTex, m_offset);
}

} // namespace mp
