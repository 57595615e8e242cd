#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

// The two ways a panel comes and goes. Controllers start them as routines of their own
// (StartRoutine(FadeMenu(panel, true))), so that stopping the controller's routines stops them.
// Neither cancels another one running on the same panel.

// Opacity fade through the panel's FadeGroup: ±0.1 per frame, 10 frames for a full fade.
// The interactable and input-blocking flags change at once when it starts, so a panel that is
// being hidden stops taking touches immediately.
engine::Routine FadeMenu(engine::GameObject* menu, bool visible);

// Vertical slide of the panel's local position: from 1500 (above the canvas) to 0 to show, from
// 0 to 1500 to hide, over 0.3 s. Runs on real frame time, so a pause panel slides in while the
// game is paused. On a window so tall that its canvas is higher than 1500 units (square and
// portrait shapes), the hidden height is the canvas's height instead, so the panel still
// clears it.
engine::Routine SlideMenu(engine::GameObject* menu, bool visible);

inline constexpr float kSlideHiddenHeight = 1500.0f;
inline constexpr float kSlideSeconds = 0.3f;

// Where a slid panel rests while hidden in the engine's window.
float SlideHiddenHeight(const engine::Engine& engine);
