// Shares one material instance between two renderers, so a texture set on one shows on the other too.
#pragma once
#include "engine/render/MeshRenderer.h"

namespace mp {

// On a renderer's object: before the first frame, points this renderer's material slot `targetIndex` at the
// very instance in slot `sourceIndex` of the source renderer's own materials. The character's legs and
// sleeves wear the body's clothes, trousers and shoes this way, and follow every skin put on the body.
// A slot that either side lacks is a template fault: it is logged and the link is left undone.
class MaterialLink : public Component {
    MP_COMPONENT(MaterialLink)
public:
    Ref<Renderer> source;  // the renderer whose material is shared (the character's skinned body)
    int sourceIndex = 0;   // slot in the source's materials
    int targetIndex = 0;   // slot in this object's renderer

    template <class V>
    void Fields(V& v) {
        v("source", source);
        v("sourceIndex", sourceIndex);
        v("targetIndex", targetIndex);
    }

    void OnStart() override;
};

} // namespace mp
