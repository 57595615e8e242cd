#pragma once

namespace engine {
class SpriteLibrary;
}

// Draws the game's icons in code (coin, gold bar, wrench, flag, trophy) into the sprite
// library under the names the screens use: "money", "gold", "wrench", "flag", "trophy".
void DrawGameIcons(engine::SpriteLibrary& library);
