#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

// A sprite (or a plain colour when sprite is empty) drawn in its rect. A Filled image shows only
// fillAmount of itself, for bars and round gauges.
class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    std::string sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    bool fillCenter = true;
    int fillOrigin = 0;
    bool preserveAspect = false;

    // Keeps the amount within 0..1 (not-a-number counts as 0).
    void SetFillAmount(float amount);
};

}  // namespace engine
