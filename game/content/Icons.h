#pragma once

namespace engine {
class SpriteLibrary;
}

// Draws the game's icons in code into the sprite library under the names the screens use:
// "money", "gold", "wrench", "flag", "trophy", "people", "link", "lock", the steering schemes
// "touchButtons", "tilt", "steeringWheel", "joystick", and the option buttons' "optionFace".
void DrawGameIcons(engine::SpriteLibrary& library);
