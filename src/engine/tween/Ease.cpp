// The easing curves: tweeny's implementations of Penner's equations, run on the fraction 0..1.
#include "engine/tween/Ease.h"

// tweeny's headers use the fixed-width integer types without including <cstdint> themselves.
#include <cstdint>
#include <tweeny/tweeny.h>

#include <iterator>

namespace mp {

// Turns a tween's progress into the fraction to blend its values by: the chosen tweeny curve runs
// from 0 to 1, so its result needs no rescaling. With InQuad, t = 0.5 gives 0.25; with OutQuad it
// gives 0.75. Its companion turns the same enum into text through a table that has to keep the
// enum's order. Neither function holds state that changes, so calls may come in any order.
float EaseValue(Ease ease, float t) {
    // Penner's exponential curves miss the end points by 2^-10; pin both ends for every curve.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    using E = tweeny::easing;
    // There is no default label, so a compiler that checks enum switches can point out a curve
    // added without a case.
    switch (ease) {
    case Ease::Linear: return E::linear.run(t, 0.0f, 1.0f);
    case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuart: return E::quarticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuart: return E::quarticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuart: return E::quarticInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuint: return E::quinticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuint: return E::quinticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuint: return E::quinticInOut.run(t, 0.0f, 1.0f);
    case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
    case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
    case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.0f, 1.0f);
    case Ease::InCirc: return E::circularIn.run(t, 0.0f, 1.0f);
    case Ease::OutCirc: return E::circularOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCirc: return E::circularInOut.run(t, 0.0f, 1.0f);
    // The back curves leave the range 0..1: backIn first dips below 0 and backOut rises above 1
    // before settling. Callers must blend with such fractions rather than clamp them, or the
    // overshoot is lost.
    case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
    case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
    case Ease::InElastic: return E::elasticIn.run(t, 0.0f, 1.0f);
    case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutElastic: return E::elasticInOut.run(t, 0.0f, 1.0f);
    case Ease::InBounce: return E::bounceIn.run(t, 0.0f, 1.0f);
    case Ease::OutBounce: return E::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBounce: return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    // Reached only by a value that is no enumerator, such as a cast integer; it then eases
    // linearly.
    return t;
}

std::string_view EaseName(Ease ease) {
    // The position in this table is the enumerator's number: Linear 0, InQuad 1, OutQuad 2. A
    // curve inserted into the enum needs its name at the same place here, or every later name
    // shifts.
    static constexpr std::string_view names[] = {
        "Linear",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InSine", "OutSine", "InOutSine",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InBack", "OutBack", "InOutBack",
        "InElastic", "OutElastic", "InOutElastic",
        "InBounce", "OutBounce", "InOutBounce",
    };
    // A negative value becomes a huge unsigned one, so the single comparison below catches both
    // ends.
    const auto i = static_cast<size_t>(ease);
    return i < std::size(names) ? names[i] : "?";
}

} // namespace mp
