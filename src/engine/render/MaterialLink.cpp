// Linking a renderer's material slot to another renderer's own material instance.
#include "engine/render/MaterialLink.h"

#include "engine/assets/Fields.h"
#include "engine/core/Log.h"

namespace mp {

MP_REGISTER_COMPONENT(MaterialLink);

void MaterialLink::OnStart() {
    Renderer* target = GetComponent<Renderer>();
    Renderer* from = source.Get();
    if (!target || !from) {
        Log::Error("MaterialLink on \"" + Owner().Path() + "\": " + (target ? "no source renderer" : "no renderer on its object"));
        return;
    }
    // The source's own copies: the ones its owner (the character) changes at run time.
    const auto& shared = from->Materials();
    std::vector<std::shared_ptr<Material>> mine = target->Materials();
    if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= shared.size() || targetIndex < 0 ||
        static_cast<size_t>(targetIndex) >= mine.size()) {
        Log::Error("MaterialLink on \"" + Owner().Path() + "\": slot " + std::to_string(sourceIndex) + " -> " +
                   std::to_string(targetIndex) + " is out of range");
        return;
    }
    mine[static_cast<size_t>(targetIndex)] = shared[static_cast<size_t>(sourceIndex)];
    target->SetMaterials(std::move(mine));
}

} // namespace mp
