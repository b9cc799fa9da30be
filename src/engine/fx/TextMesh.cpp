// 3D text registration and dump.
#include "engine/fx/TextMesh.h"

#include "engine/assets/Fields.h"

namespace mp {

MP_REGISTER_COMPONENT(TextMesh);

void TextMesh::AddToDump(nlohmann::json& section) { section["shown"] = IsActiveAndEnabled(); }

} // namespace mp
