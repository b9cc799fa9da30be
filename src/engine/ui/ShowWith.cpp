// ShowWith: the own graphics follow their sources once a frame, after the game's updates.
#include "engine/ui/ShowWith.h"

#include "engine/assets/Fields.h"

namespace mp {

MP_REGISTER_COMPONENT(ShowWith);

bool ShowWith::SourceShown() const {
    for (const Ref<Graphic>& source : sources)
        if (const Graphic* g = source.Get(); g && g->IsActiveAndEnabled()) return true;
    return false;
}

void ShowWith::Follow() {
    const bool shown = SourceShown();
    for (const auto& c : Owner().Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled() != shown) g->SetEnabled(shown);
}

} // namespace mp
