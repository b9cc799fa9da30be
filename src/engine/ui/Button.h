// A button: runs its click listeners when a press goes down and up on it.
#pragma once
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace mp {

class Button : public Selectable {
    MP_COMPONENT(Button)
public:
    Event<> onClick;

    template <class V>
    void Fields(V& v) {
        SelectableFields(v);
        v("onClick", onClick);
    }

    void OnClick() override;
};

} // namespace mp
