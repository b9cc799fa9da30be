// Button: the click.
#include "engine/ui/Button.h"

#include "engine/assets/Fields.h"

namespace mp {

MP_REGISTER_COMPONENT(Button);

void Button::OnClick() {
    if (IsInteractable()) onClick.Invoke();
}

} // namespace mp
