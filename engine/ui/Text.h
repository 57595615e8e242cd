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
};

}  // namespace engine
