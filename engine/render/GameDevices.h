#pragma once

#include <vector>

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace engine {

class Input;

// Gamepads, the mouse wheel and the accelerometer: SDL events that are not the window's
// pointer and keys, handed to Input.
class GameDevices {
  public:
    GameDevices();
    ~GameDevices();
    GameDevices(const GameDevices&) = delete;
    GameDevices& operator=(const GameDevices&) = delete;

    // True when the event was one of these devices'.
    bool Handle(const SDL_Event& event, Input& input);

  private:
    std::vector<_SDL_GameController*> pads_;
    _SDL_Sensor* accelerometer_ = nullptr;
    bool initialised_ = false;
};

}  // namespace engine
