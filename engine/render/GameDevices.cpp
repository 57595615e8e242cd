/*
 * Opens the game controllers and one accelerometer through SDL and turns their events, and the
 * mouse wheel's, into calls on Input. The constructor starts the SDL subsystems and picks the
 * sensor, while pads come and go later through Handle as SDL announces them. Handle returns true
 * for an event type it covers, even when it drops the event, and false for the rest so the caller
 * can pass them on. Opened handles belong to this object, which closes them before it quits the
 * subsystems.
 */
#include "engine/render/GameDevices.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/Input.h"

namespace engine {

GameDevices::GameDevices() {
    initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0;
    // After a failed start nothing is opened here, and the destructor does not quit subsystems
    // that never started.
    if (!initialised_) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            accelerometer_ = SDL_SensorOpen(i);
            break;
        }
    }
}

GameDevices::~GameDevices() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

namespace {

// The accelerometer in the frame of the screen as the player holds it.
Vector3 ScreenTilt(const float* d) {
    // Sensor axes stay fixed to the device, so x and y are turned with the screen while z stays.
    // In landscape a reading of (0, 9.8, 0) becomes (-9.8, 0, 0). An unknown orientation is read
    // as upright portrait.
    switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE:
            return {-d[1], d[0], d[2]};
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
            return {d[1], -d[0], d[2]};
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
            return {-d[0], -d[1], d[2]};
        default:
            return {d[0], d[1], d[2]};
    }
}

GamepadAxis AxisOf(Uint8 sdlAxis) {
    // Our axes are in SDL's order.
    return static_cast<GamepadAxis>(sdlAxis);
}

}  // namespace

bool GameDevices::Handle(const SDL_Event& event, Input& input) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                pads_.push_back(pad);
                input.SetGamepadConnected(true);
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Here `which` is an instance id, while in the added event it is a device index.
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which);
            if (pad) {
                SDL_GameControllerClose(pad);
                std::erase(pads_, pad);
            }
            input.SetGamepadConnected(!pads_.empty());
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
            // Full deflection of 32767 gives 1.0. SDL's stick y grows downwards, so a stick pushed
            // fully away arrives negative and is negated below.
            float value = static_cast<float>(event.caxis.value) / 32767.0f;
            // Our sticks read +y when pushed away from the player.
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ||
                event.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) {
                value = -value;
            }
            input.SetGamepadAxis(AxisOf(event.caxis.axis), value);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Buttons numbered after the d-pad are claimed but not passed on.
            if (event.cbutton.button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
                input.SetGamepadButton(static_cast<GamepadButton>(event.cbutton.button),
                                       event.type == SDL_CONTROLLERBUTTONDOWN);
            }
            return true;
        case SDL_MOUSEWHEEL: {
            // Wheel events that SDL makes from touches are dropped.
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
            float notches = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            input.QueueWheel(notches);
            return true;
        }
        case SDL_SENSORUPDATE:
            if (accelerometer_ && event.sensor.which == SDL_SensorGetInstanceID(accelerometer_)) {
                input.SetTilt(ScreenTilt(event.sensor.data));
            }
            return true;
        default:
            return false;
    }
}

}  // namespace engine
