#pragma once

#include "engine/core/Math.h"
#include "engine/ui/UiFactory.h"

// The look of the game's screens: dark translucent panels, one warm accent for primary actions,
// gold for gold, big touch targets.
namespace Style {

inline const engine::Color panel = engine::Color::FromHex(0x12161C, 0.86f);
inline const engine::Color panelLight = engine::Color::FromHex(0x232A33, 0.92f);
inline const engine::Color accent = engine::Color::FromHex(0xFF8A00);
inline const engine::Color gold = engine::Color::FromHex(0xE0BC12);
inline const engine::Color money = engine::Color::FromHex(0x9F9F9F);
inline const engine::Color text = engine::Color::FromHex(0xF4F4F4);
inline const engine::Color field = engine::Color::FromHex(0x0B0E12, 0.95f);
inline const engine::Color clear = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};

inline constexpr int titleSize = 72;
inline constexpr int buttonTextSize = 48;
inline constexpr int labelSize = 40;

// A rect tied to a point of the parent (0..1 each axis).
inline engine::UiRect At(float ax, float ay, float x, float y, float w, float h) {
    return engine::UiRect{{ax, ay}, {x, y}, {w, h}, false};
}
inline engine::UiRect Centered(float x, float y, float w, float h) {
    return At(0.5f, 0.5f, x, y, w, h);
}
inline engine::UiRect Fill() {
    engine::UiRect r;
    r.stretch = true;
    return r;
}

}  // namespace Style
