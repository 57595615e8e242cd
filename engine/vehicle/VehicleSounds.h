#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class AudioSource;
class VehicleController;
class WheelCollider;

// A car's sounds, beside its VehicleController: the engine loop pitched by the revolutions and
// louder with throttle, tyre squeal while the wheels slide, and a thud on every new contact,
// scaled by the impact speed. The clips come from the AudioLibrary ("engine", "squeal",
// "impactSoft", "impactHard"); without one the car is silent.
class VehicleSounds : public Component {
  public:
    float engineVolume = 0.5f;
    float squealVolume = 0.45f;
    float impactVolume = 0.9f;
    // Impacts slower than this (m/s) make no sound; at hardImpactSpeed they use the hard clip.
    float quietestImpactSpeed = 1.5f;
    float hardImpactSpeed = 9.0f;
    // Sideways slip at which the squeal starts, and where it is at full volume.
    float squealStartSlip = 0.25f;
    float squealFullSlip = 0.8f;

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnDisable() override;

    // Has the impact clips built ahead on a worker thread (in a race), so the first knock does
    // not stall its physics step building them.
    void PrepareImpacts();

    AudioSource* engineSource() const { return engine_.get(); }
    AudioSource* squealSource() const { return squeal_.get(); }

  private:
    AudioSource* MakeLoop(const char* name, const char* clip);

    Ref<VehicleController> car_;
    Ref<AudioSource> engine_;
    Ref<AudioSource> squeal_;
    Ref<AudioSource> impacts_;
    std::vector<WheelCollider*> wheels_;  // the car's wheels, read each frame
};

}  // namespace engine
