#pragma once

namespace engine {

class Engine;
class GameObject;
class Transform;

// Builds the on-screen driving controls of a scheme (the ControlScheme setting; anything outside
// 0..3 builds the touch buttons) under a canvas, laid out for a phone held in landscape: the
// left thumb steers, the right thumb works the pedals, every control at least 120 × 120 canvas
// units and none overlapping. Returns the root "DrivingControls", which fills the canvas but
// takes no pointer itself, so the rest of the UI stays clickable around the controls. Every
// scheme can brake, handbrake and boost; the root hides them all while a keyboard or gamepad
// is in use (TouchControlsVisibility).
//   0 touch buttons:   "SteerLeft", "SteerRight", "Gas", "Brake", "Handbrake", "Boost";
//   1 tilt:            "Gas", "Brake", "Handbrake", "Boost";
//   2 steering wheel:  "SteeringWheel" (child "Marker"), "Gas", "Brake", "Handbrake", "Boost";
//   3 joystick:        "Joystick" (child "Thumb"), "Handbrake", "Boost".
GameObject* CreateDrivingControls(Engine& engine, Transform* canvas, int scheme);

}  // namespace engine
