/*
 * Holds a number within a range and mirrors it in the fill and handle. Changes to value_ pass
 * through SetValueWithoutNotify, which constrains it and moves the visuals; SetValue adds the
 * notification by comparing the stored value before and after.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Constrain(float value) const {
    // std::clamp needs ordered bounds, and minValue may be above maxValue.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    const float v = std::clamp(value, lo, hi);
    if (!wholeNumbers) return v;
    // Rounding can leave a fractional range: in 0.4..2.6, 0.4 rounds to 0 and becomes 1, while 2.6
    // rounds to 3 and becomes 2. In 0.2..0.8 no whole number fits, so the value stays fractional.
    const float whole = std::round(v);
    if (whole < lo) return std::ceil(lo) <= hi ? std::ceil(lo) : v;
    if (whole > hi) return std::floor(hi) >= lo ? std::floor(hi) : v;
    return whole;
}

void Slider::SetValue(float value) {
    if (std::isnan(value)) return;
    const float before = value_;
    SetValueWithoutNotify(value);
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) {
    if (std::isnan(value)) return;
    value_ = Constrain(value);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float normalized) {
    if (std::isnan(normalized)) return;
    SetValue(minValue + (maxValue - minValue) * Clamp01(normalized));
}

void Slider::SetRange(float min, float max) {
    minValue = min;
    maxValue = max;
    SetValue(value_);
}

// A value set before the range was known is brought into it.
void Slider::Awake() {
    SetValueWithoutNotify(value_);
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (fillRect) fillRect->SetAnchors({0, 0}, {t, 1});
    if (handleRect) handleRect->SetAnchors({t, 0}, {t, 1});
}

}  // namespace engine
