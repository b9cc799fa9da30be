// Shows an interface object's graphics only while another graphic shows: a caption that belongs to a
// number the game switches on and off (a countdown's label), with no code of its own in the game.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"

#include <vector>

namespace mp {

class ShowWith : public Component {
    MP_COMPONENT(ShowWith)
public:
    // This object's graphics are enabled while any of these is enabled on an active object.
    std::vector<Ref<Graphic>> sources;

    template <class V>
    void Fields(V& v) {
        v("sources", sources);
    }

    void OnStart() override { Follow(); }
    void PostUpdate() override { Follow(); }
    // Whether a source shows now.
    bool SourceShown() const;

private:
    void Follow();
};

} // namespace mp
