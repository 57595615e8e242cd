#pragma once

namespace engine {
class SpriteLibrary;
}

// Draws the game's icons in code into the sprite library under the names the screens use:
// "money", "gold", "wrench", "flag", "trophy", "people", "link", "lock", the steering schemes
// "touchButtons", "tilt", "steeringWheel", "joystick", the option buttons' "optionFace", and the
// race screen's "pause", "video", "controlRing" and "controlKnob".
void DrawGameIcons(engine::SpriteLibrary& library);
