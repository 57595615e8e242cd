#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A value between minValue and maxValue, chosen by dragging along the slider's rect from left
// (minValue) to right (maxValue).
class Slider : public Selectable {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;
    // Kept in step with the value when set: the fill spans from the left to the value, the
    // handle sits at the value.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float value() const { return value_; }
    // Clamps to the range, rounds when wholeNumbers, and notifies onValueChanged only when the
    // value changes. Not-a-number is ignored.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    // Changes the range and re-clamps the value (notifying when that changes it).
    void SetRange(float min, float max);

    void Awake() override;

  private:
    float Constrain(float value) const;
    void UpdateVisuals();

    float value_ = 0;
};

}  // namespace engine
