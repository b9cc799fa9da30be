// Widget tweens: graphic colour and alpha, slider value, image fill, rectangle anchored position and
// size. Each tween targets the widget component, so DOKill(widget) stops it and it ends silently when
// the widget is destroyed.
#pragma once
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace mp {

// Colour of an image or a text (all four channels).
inline Tween& DOColor(Graphic& g, Color endValue, float duration) {
    return Tweens(g.GetWorld()).To<Color>(g, [&g] { return g.color; }, [&g](Color c) { g.color = c; }, endValue, duration);
}

// Alpha only; the other channels stay free for other code.
inline Tween& DOFade(Graphic& g, float endAlpha, float duration) {
    return Tweens(g.GetWorld()).To<float>(g, [&g] { return g.color.a; }, [&g](float a) { g.color.a = a; }, endAlpha, duration);
}

// The slider's value through SetValue, so it stays clamped and its listeners hear each change.
inline Tween& DOValue(Slider& s, float endValue, float duration) {
    return Tweens(s.GetWorld()).To<float>(s, [&s] { return s.Value(); }, [&s](float v) { s.SetValue(v); }, endValue, duration);
}

inline Tween& DOFillAmount(Image& image, float endValue, float duration) {
    return Tweens(image.GetWorld()).To<float>(
        image, [&image] { return image.FillAmount(); }, [&image](float v) { image.SetFillAmount(v); }, endValue, duration);
}

inline Tween& DOAnchorPos(RectTransform& rt, Vec2 endValue, float duration) {
    return Tweens(rt.GetWorld()).To<Vec2>(
        rt, [&rt] { return rt.AnchoredPosition(); }, [&rt](Vec2 p) { rt.SetAnchoredPosition(p); }, endValue, duration);
}

// One axis; the other is left to whatever else moves it.
inline Tween& DOAnchorPosX(RectTransform& rt, float endValue, float duration) {
    return Tweens(rt.GetWorld()).To<float>(
        rt, [&rt] { return rt.AnchoredPosition().x; }, [&rt](float x) { rt.SetAnchoredPositionX(x); }, endValue, duration);
}

inline Tween& DOAnchorPosY(RectTransform& rt, float endValue, float duration) {
    return Tweens(rt.GetWorld()).To<float>(
        rt, [&rt] { return rt.AnchoredPosition().y; }, [&rt](float y) { rt.SetAnchoredPositionY(y); }, endValue, duration);
}

inline Tween& DOSizeDelta(RectTransform& rt, Vec2 endValue, float duration) {
    return Tweens(rt.GetWorld()).To<Vec2>(
        rt, [&rt] { return rt.SizeDelta(); }, [&rt](Vec2 s) { rt.SetSizeDelta(s); }, endValue, duration);
}

} // namespace mp
