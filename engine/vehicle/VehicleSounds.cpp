/*
 * Plays the engine and the squeal as loops whose volume Update sets every frame, and impacts as
 * one-shots from OnCollisionEnter. Awake must run first, as it finds the controller and makes the
 * three sources on child objects. Each source is tested before use.
 */
#include "engine/vehicle/VehicleSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

constexpr const char* kSoftImpact = "impactSoft";
constexpr const char* kHardImpact = "impactHard";

}  // namespace

void VehicleSounds::Awake() {
    car_ = GetComponent<VehicleController>();
    engine_ = MakeLoop("EngineSound", "engine");
    squeal_ = MakeLoop("SquealSound", "squeal");
    impacts_ = MakeLoop("ImpactSound", nullptr);
}

AudioSource* VehicleSounds::MakeLoop(const char* name, const char* clip) {
    GameObject* holder = engine().CreateObject(name, &transform());
    auto* source = holder->AddComponent<AudioSource>();
    source->spatialBlend = 1.0f;
    source->minDistance = 4.0f;
    source->maxDistance = 120.0f;
    // A null clip leaves a plain source for one-shots; a loop starts silent and waits for Update
    // to raise it.
    if (clip) {
        if (auto* library = engine().Get<AudioLibrary>()) source->clip = library->Get(clip);
        source->loop = true;
        source->volume = 0.0f;
        if (source->clip) source->Play();
    }
    return source;
}

void VehicleSounds::Update() {
    VehicleController* car = car_.get();
    if (!car) return;
    if (AudioSource* sound = engine_.get()) {
        const float span = std::max(1.0f, car->maxEngineRPM - car->minEngineRPM);
        const float revs = std::clamp((car->engineRPM() - car->minEngineRPM) / span, 0.0f, 1.0f);
        sound->pitch = 0.6f + 1.4f * revs;
        // A running engine keeps 45% of its volume with no throttle and reaches all of it at full
        // throttle.
        sound->volume = car->engineRunning ? engineVolume * (0.45f + 0.55f * car->gasInput) : 0.0f;
    }
    if (AudioSource* sound = squeal_.get()) {
        float slip = 0.0f;
        car->CollectWheels(wheels_);
        for (WheelCollider* wheel : wheels_) {
            WheelHit hit;
            if (wheel->GetGroundHit(hit)) slip = std::max(slip, std::abs(hit.sidewaysSlip));
        }
        // With the default limits a slip of 0.525 is halfway: 0.275 / 0.55 = 0.5.
        const float amount =
            std::clamp((slip - squealStartSlip) / (squealFullSlip - squealStartSlip), 0.0f, 1.0f);
        sound->volume = squealVolume * amount;
    }
}

void VehicleSounds::PrepareImpacts() {
    if (auto* library = engine().Get<AudioLibrary>()) {
        library->Prepare(kSoftImpact);
        library->Prepare(kHardImpact);
    }
}

void VehicleSounds::OnCollisionEnter(const Collision& collision) {
    AudioSource* sound = impacts_.get();
    auto* library = engine().Get<AudioLibrary>();
    if (!sound || !library) return;
    const float speed = glm::length(collision.relativeVelocity);
    if (speed < quietestImpactSpeed) return;
    const bool hard = speed >= hardImpactSpeed;
    // With hardImpactSpeed at 9, full loudness comes at 13.5 m/s and a 9 m/s hit plays at about
    // 0.67. The floor of 0.2 keeps the slowest audible knocks from fading away.
    const float loudness = std::clamp(speed / (hardImpactSpeed * 1.5f), 0.2f, 1.0f);
    sound->PlayOneShot(library->Get(hard ? kHardImpact : kSoftImpact), impactVolume * loudness);
}

void VehicleSounds::OnDisable() {
    // The loops are muted, not stopped, so the next Update brings them back.
    if (AudioSource* sound = engine_.get()) sound->volume = 0.0f;
    if (AudioSource* sound = squeal_.get()) sound->volume = 0.0f;
}

}  // namespace engine
