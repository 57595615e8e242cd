#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

// A line or block of UTF-8 text drawn inside its rect.
class Text : public Graphic {
  public:
    enum class Align { Left, Center, Right };

    std::string text;
    int fontSize = 36;
    Align alignment = Align::Center;
    bool bold = false;
    // Shrink to fit: drawn at the largest size from fontSize down to minFontSize at which the
    // text fits its rect with every word whole, on one line where the rect is one line high and
    // wrapped within its height where it is taller. Text that does not fit even at minFontSize
    // is drawn at minFontSize, wrapped at the rect's width. Only a renderer can measure, so a
    // headless build keeps the flag and draws nothing.
    bool bestFit = false;
    int minFontSize = 18;
};

}  // namespace engine
