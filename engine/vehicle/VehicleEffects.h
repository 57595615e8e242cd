#pragma once

#include <vector>

#include "engine/core/Object.h"

namespace engine {

class ParticleSystem;
class VehicleController;
class WheelCollider;

// A car's own particles: smoke from tyres that slide or spin, exhaust smoke that thickens with
// the revolutions, and a flame from the exhaust on each shift up and while the nitrous burns.
// They are made on first need, as children of the car; while VehicleSettings says
// dontUseAnyParticleEffects none are made, and any made before are removed.
class VehicleEffects {
  public:
    explicit VehicleEffects(VehicleController& car) : car_(car) {}

    // Once a frame, from the controller's Update.
    void Update(float dt);
    // Stops emitting (the car was switched off); what is in the air plays out.
    void Stop();
    bool made() const { return made_; }
    // Tyre smoke emitters, one per wheel of the controller's wheel list, while made.
    const std::vector<Ref<ParticleSystem>>& wheelSmoke() const { return wheelSmoke_; }

  private:
    void Make();
    void Remove();
    ParticleSystem* MakeSystem(const char* name);

    VehicleController& car_;
    std::vector<Ref<ParticleSystem>> wheelSmoke_;
    Ref<ParticleSystem> exhaust_;
    Ref<ParticleSystem> flame_;
    std::vector<WheelCollider*> wheels_;  // the controller's wheels, read each frame
    int seenShifts_ = 0;
    bool made_ = false;
};

}  // namespace engine
