/*
 * Steers a car's particle emitters by writing their rateOverTime each frame from what the wheels
 * and the engine report. Update makes the emitters when they are first needed and makes them
 * afresh when the wheel count changes, because wheelSmoke_[i] belongs to wheels_[i]. They are held
 * by Ref and tested before use, so one destroyed elsewhere is skipped. Upshifts show as a
 * difference between the car's shiftsUp_ and the value kept from the frame before.
 */
#include "engine/vehicle/VehicleEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleSettings.h"
#include "engine/vehicle/WheelCollider.h"

namespace engine {
namespace {

// Tyres smoke past these slips.
constexpr float kSmokeForwardSlip = 0.5f;
constexpr float kSmokeSidewaysSlip = 0.3f;
constexpr float kSmokePerSecond = 40.0f;  // at full slide

void SetupSmoke(ParticleSystem& smoke) {
    // At the full 40 a second and a middling life of 1.4 s about 56 puffs are alive, just under
    // this cap.
    smoke.maxParticles = 60;
    smoke.startLifetime = {1.0f, 1.8f};
    smoke.startSpeed = {0.4f, 1.2f};
    smoke.startSize = {0.5f, 0.9f};
    smoke.sizeOverLifetimeEnd = 3.0f;
    smoke.startColor = {0.85f, 0.85f, 0.85f, 0.45f};
    smoke.endColor = {0.9f, 0.9f, 0.9f, 0.0f};
    smoke.gravityModifier = -0.03f;
    smoke.drag = 0.8f;
    // World space leaves the puffs where they were emitted instead of carrying them along with the
    // car.
    smoke.simulationSpace = ParticleSystem::SimulationSpace::World;
    smoke.shape = ParticleSystem::Shape::Sphere;
    smoke.shapeRadius = 0.2f;
    smoke.rateOverTime = 0.0f;
}

void SetupExhaust(ParticleSystem& exhaust) {
    // Must come first: the lines below override part of the tyre smoke's settings, and the rest,
    // such as drag and the zero rate, is kept.
    SetupSmoke(exhaust);
    exhaust.maxParticles = 30;
    exhaust.startLifetime = {0.5f, 0.9f};
    exhaust.startSize = {0.15f, 0.3f};
    exhaust.startColor = {0.5f, 0.5f, 0.5f, 0.25f};
    exhaust.shape = ParticleSystem::Shape::Point;
}

void SetupFlame(ParticleSystem& flame) {
    flame.maxParticles = 30;
    flame.looping = true;
    flame.startLifetime = {0.08f, 0.16f};
    flame.startSpeed = {3.0f, 5.0f};
    flame.startSize = {0.2f, 0.35f};
    flame.sizeOverLifetimeEnd = 0.3f;
    flame.startColor = {1.0f, 0.7f, 0.25f, 1.0f};
    flame.endColor = {0.9f, 0.2f, 0.05f, 0.0f};
    flame.simulationSpace = ParticleSystem::SimulationSpace::World;
    flame.shape = ParticleSystem::Shape::Cone;
    flame.coneAngle = 8.0f;
    flame.additive = true;
    flame.rateOverTime = 0.0f;
}

}  // namespace

// The system comes back still inactive; the caller sets it up and then activates its object.
ParticleSystem* VehicleEffects::MakeSystem(const char* name) {
    // Made switched off, so the pool is sized from the settings below when it wakes.
    GameObject* object = car_.engine().CreateObject(name, &car_.transform());
    object->SetActive(false);
    return object->AddComponent<ParticleSystem>();
}

// Appends to wheelSmoke_, so it must start from an empty list, as a new object or Remove leaves
// it.
void VehicleEffects::Make() {
    car_.CollectWheels(wheels_);
    for (size_t i = 0; i < wheels_.size(); ++i) {
        ParticleSystem* smoke = MakeSystem("WheelSmoke");
        SetupSmoke(*smoke);
        smoke->gameObject().SetActive(true);
        wheelSmoke_.push_back(smoke);
    }
    ParticleSystem* exhaust = MakeSystem("Exhaust");
    SetupExhaust(*exhaust);
    ParticleSystem* flame = MakeSystem("ExhaustFlame");
    SetupFlame(*flame);
    // The exhaust points backwards: the flame's cone axis (+Y) turned to the car's -Z.
    const Quaternion backwards = glm::angleAxis(glm::radians(-90.0f), Vector3(1, 0, 0));
    for (ParticleSystem* system : {exhaust, flame}) {
        system->transform().SetLocalRotation(backwards);
        system->gameObject().SetActive(true);
    }
    exhaust_ = exhaust;
    flame_ = flame;
    // Shifts made before the flame existed count as seen, so the first frame gives no burst.
    seenShifts_ = car_.shiftsUp_;
    made_ = true;
}

void VehicleEffects::Remove() {
    for (const Ref<ParticleSystem>& smoke : wheelSmoke_) {
        // The whole object goes, since MakeSystem made one for each emitter.
        if (ParticleSystem* s = smoke.get()) car_.engine().Destroy(&s->gameObject());
    }
    for (ParticleSystem* system : {exhaust_.get(), flame_.get()}) {
        if (system) car_.engine().Destroy(&system->gameObject());
    }
    wheelSmoke_.clear();
    exhaust_.reset();
    flame_.reset();
    made_ = false;
}

void VehicleEffects::Stop() {
    for (const Ref<ParticleSystem>& smoke : wheelSmoke_) {
        if (ParticleSystem* s = smoke.get()) s->rateOverTime = 0.0f;
    }
    for (ParticleSystem* system : {exhaust_.get(), flame_.get()}) {
        if (system) system->rateOverTime = 0.0f;
    }
}

void VehicleEffects::Update(float dt) {
    (void)dt;
    const VehicleSettings* settings = car_.engine().Get<VehicleSettings>();
    // Without a VehicleSettings service the effects stay on.
    if (settings && settings->dontUseAnyParticleEffects) {
        if (made_) Remove();
        return;
    }
    car_.CollectWheels(wheels_);
    const std::vector<WheelCollider*>& wheels = wheels_;
    if (made_ && wheelSmoke_.size() != wheels.size()) Remove();
    if (!made_) Make();

    for (size_t i = 0; i < wheels.size(); ++i) {
        ParticleSystem* smoke = wheelSmoke_[i].get();
        if (!smoke) continue;
        WheelHit hit;
        float slide = 0.0f;
        if (wheels[i]->isActiveAndEnabled() && wheels[i]->GetGroundHit(hit)) {
            smoke->transform().SetPosition(hit.point);
            // The larger excess over its threshold counts. Slips of 0.7 forward and 0.4 sideways
            // exceed by 0.2 and 0.1, so slide is 0.2 and the rate 40 * 0.4 = 16; half a unit of
            // excess gives the full 40. A wheel off the ground keeps slide at 0 and stops smoking.
            slide = std::max(std::abs(hit.forwardSlip) - kSmokeForwardSlip,
                             std::abs(hit.sidewaysSlip) - kSmokeSidewaysSlip);
        }
        smoke->rateOverTime = slide > 0.0f ? kSmokePerSecond * Clamp01(slide * 2.0f) : 0.0f;
    }

    // Behind the rear axle, low, unless the car says where.
    Vector3 exhaustAt = car_.exhaustPosition;
    // Exactly zero means not set.
    if (exhaustAt == Vector3(0.0f)) {
        float rear = 0.0f, low = 0.0f;
        for (WheelCollider* wheel : wheels) {
            const Vector3 p = car_.transform().InverseTransformPoint(wheel->transform().position());
            rear = std::min(rear, p.z);
            // The mean wheel height, divided inside the loop so that a car without wheels divides
            // nothing.
            low += p.y / static_cast<float>(wheels.size());
        }
        exhaustAt = Vector3(0.35f, low, rear - 0.9f);
    }
    // At least 1, so equal limits do not divide by zero.
    const float range = std::max(car_.maxEngineRPM - car_.minEngineRPM, 1.0f);
    const float revs = Clamp01((car_.engineRPM() - car_.minEngineRPM) / range);
    if (ParticleSystem* exhaust = exhaust_.get()) {
        exhaust->transform().SetLocalPosition(exhaustAt);
        exhaust->rateOverTime = car_.engineRunning ? 3.0f + 20.0f * revs : 0.0f;
    }
    if (ParticleSystem* flame = flame_.get()) {
        flame->transform().SetLocalPosition(exhaustAt);
        const bool shifted = car_.shiftsUp_ != seenShifts_;
        // Noted even with the flame turned off, so turning it on later does not fire a burst for
        // an old shift.
        seenShifts_ = car_.shiftsUp_;
        if (car_.useExhaustFlame && shifted) flame->Emit(6);
        flame->rateOverTime = car_.useExhaustFlame && car_.boosting() ? 40.0f : 0.0f;
    }
}

}  // namespace engine
