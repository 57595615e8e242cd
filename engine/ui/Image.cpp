/*
 * Stores the fill fraction, testing for not-a-number before it clamps.
 */
#include "engine/ui/Image.h"

#include <cmath>

namespace engine {

void Image::SetFillAmount(float amount) {
    fillAmount = std::isnan(amount) ? 0.0f : Clamp01(amount);
}

}  // namespace engine
