// Text: registration for scene files.
#include "engine/ui/Text.h"

#include "engine/assets/Fields.h"

namespace mp {

MP_REGISTER_COMPONENT(Text);

} // namespace mp
