#pragma once

namespace engine {

class Engine;

// Settings every car shares, a service (engine.Provide / engine.Get): the on-screen control
// scheme and whether the cars' own particle effects are shown.
class VehicleSettings {
  public:
    // Starts with the scheme DrivingControls already uses, if the engine has that system.
    explicit VehicleSettings(Engine& engine);

    // The on-screen control scheme, as the 0..3 setting stores it: 0 touch buttons, 1 tilt,
    // 2 steering wheel, 3 joystick. Setting it sets DrivingControls' scheme too; anything outside
    // 0..3 (a damaged setting) is 0, as DrivingControls reads it.
    int controllerType() const { return controllerType_; }
    void SetControllerType(int type);

    // True: no car makes tyre smoke, exhaust smoke or exhaust flames (VehicleController).
    bool dontUseAnyParticleEffects = false;

  private:
    Engine& engine_;
    int controllerType_ = 0;
};

}  // namespace engine
