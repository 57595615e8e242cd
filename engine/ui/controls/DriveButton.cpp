/*
 * Turns the held state kept by OnScreenControl into a full-strength wish and a matching image
 * colour. The base updates pressed() before it calls OnPress or OnRelease, so ShowState can read
 * it in both.
 */
#include "engine/ui/controls/DriveButton.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

namespace engine {

void DriveButton::Awake() {
    ShowState();
}

void DriveButton::OnPress(Vector2 /*position*/) {
    ShowState();
}

void DriveButton::OnRelease() {
    ShowState();
}

void DriveButton::ShowState() {
    // The colour is written only here, so one changed at run time shows at the next press or
    // release.
    if (auto* image = GetComponent<Image>()) image->color = pressed() ? heldColor : restColor;
}

DrivingInput DriveButton::Wish() const {
    DrivingInput wish;
    if (!pressed()) return wish;
    switch (action) {
        case Action::SteerLeft:
            wish.steer = -1;
            break;
        case Action::SteerRight:
            wish.steer = 1;
            break;
        case Action::Gas:
            wish.throttle = 1;
            break;
        case Action::Brake:
            wish.brake = 1;
            break;
        case Action::Handbrake:
            wish.handbrake = 1;
            break;
        case Action::Boost:
            wish.boost = true;
            break;
    }
    return wish;
}

}  // namespace engine
