// Image: the drawn part of a filled image.
#include "engine/ui/Image.h"

#include "engine/assets/Fields.h"

namespace mp {

// Cuts the rectangle and the texture coordinates by the same fraction, so a filled image is
// cropped rather than squeezed.
MP_REGISTER_COMPONENT(Image);

void Image::DrawnPart(Rect& local, Rect& uv) const {
    const RectTransform* rt = GetRectTransform();
    local = rt ? rt->GetRect() : Rect{};
    uv = {0, 0, 1, 1};
    if (imageType != ImageType::Filled) return;
    const float amount = FillAmount();
    const bool fromEnd = fillOrigin == FillOrigin::End;
    if (fillMethod == FillMethod::Horizontal) {
        // Width 200 at amount 0.25 cuts 150: from the end, x moves right by 150, the width becomes
        // 50 and uv runs from 0.75 to 1.
        const float cut = local.width * (1 - amount);
        if (fromEnd) local.x += cut;
        local.width -= cut;
        uv = {fromEnd ? 1 - amount : 0, 0, amount, 1};
    } else {
        const float cut = local.height * (1 - amount);
        if (fromEnd) local.y += cut;
        local.height -= cut;
        uv = {0, fromEnd ? 1 - amount : 0, 1, amount};
    }
}

} // namespace mp
