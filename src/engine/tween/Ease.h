// Easing curves of the tweens: the standard set (Penner's equations, as tweeny implements them).
#pragma once

#include <string_view>

namespace mp {

// The curves a tween can follow. OutQuad is the library's default (TweenManager::SetDefaultEase).
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Eased fraction of a curve at t in [0, 1]. Exactly 0 at t <= 0 and exactly 1 at t >= 1 for every curve
// (so a tween lands on its end value bit for bit); back and elastic overshoot in between.
float EaseValue(Ease ease, float t);

// "OutQuad" for Ease::OutQuad; for logs and test names.
std::string_view EaseName(Ease ease);

} // namespace mp
