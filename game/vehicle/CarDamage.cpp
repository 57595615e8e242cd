// CarControl in a fight: what impacts cost, glass that shatters, smoke and fire, death by
// damage or in a death trigger, and the explosion that throws the wheels off.

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/foundation/GameConstants.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"
#include "game/vehicle/GlassShatter.h"

namespace {

constexpr const char* kCarTag = "Player";
constexpr const char* kDeathTriggerTag = "deathTrigger";

// Relative speeds (m/s) above which an impact costs hit points, and shatters the glass.
constexpr float kDamagingImpact = 5.0f;
constexpr float kShatteringImpact = 15.0f;
// Below this the car smokes; below 0 it burns and dies, and stays at kDeadHitPoints.
constexpr float kSmokingHitPoints = 30.0f;
constexpr float kDeadHitPoints = -1.0f;
// A hit this far ahead of the car's origin (its nose) costs nothing of the position term.
constexpr float kNoseZ = 2.0f;

constexpr float kLooseWheelMass = 20.0f;
constexpr float kLooseWheelRadius = 0.3f;
constexpr double kWreckLifetime = 3.0;  // seconds a loose wheel, or a battle royal wreck, stays

// A wheel thrown off a dead car: it rolls away and is gone a while later.
class LooseWheel : public engine::Component {
  public:
    void RemoveAfter(double seconds) { StartRoutine(Remove(seconds)); }

  private:
    engine::Routine Remove(double seconds) {
        co_await engine::Seconds{seconds};
        engine().Destroy(&gameObject());
    }
};

// The car a body belongs to: its own CarControl, or the car that a bumper or panel is still
// held on by its joint.
CarControl* CarOf(engine::Rigidbody* body) {
    if (!body) return nullptr;
    if (auto* car = body->GetComponent<CarControl>()) return car;
    for (engine::FixedJoint* joint : body->gameObject().GetComponents<engine::FixedJoint>()) {
        if (!joint->active() || !joint->connectedBody()) continue;
        if (auto* car = joint->connectedBody()->GetComponent<CarControl>()) return car;
    }
    return nullptr;
}

}  // namespace

const GameConstants* CarControl::Catalogue() const {
    const RaceSceneLink* scene = mainScene.get();
    return scene ? scene->Catalogue() : nullptr;
}

void CarControl::OnCollisionEnter(const engine::Collision& collision) {
    const bool hitCar = collision.gameObject && collision.gameObject->CompareTag(kCarTag);
    const float impact = glm::length(collision.relativeVelocity);
    if (impact > kDamagingImpact) {
        if (hitCar) ApplyImpactDamage(collision);
        if (impact > kShatteringImpact) ShatterGlass();
        // Another player's car dies when its owner says so (TakeOwnersHealth), never here.
        if (!healthFromOwner_) DieWhenOutOfHitPoints();
    }
    if (hitCar) SetTarget();
}

void CarControl::DieWhenOutOfHitPoints() {
    if (hitPoints < 0.0f) {
        hitPoints = kDeadHitPoints;
        if (isAlife) {
            StopAsWreck();
            DeathExplosion();
            ReportDeath();
        }
    }
    // Walls and blocks cost nothing, but the effects follow the health the car has.
    if (hitPoints < kSmokingHitPoints && !isSmoke) {
        isSmoke = true;
        if (const GameConstants* catalogue = Catalogue()) StartEffect(catalogue->smoke, smoke);
    }
    if (hitPoints < 0.0f && !isFire) {
        isFire = true;
        if (const GameConstants* catalogue = Catalogue()) StartEffect(catalogue->fire, fire);
    }
}

void CarControl::FollowOwnersHealth() {
    healthFromOwner_ = true;
}

void CarControl::TakeOwnersHealth(float ownersHitPoints) {
    if (!healthFromOwner_) return;
    hitPoints = ownersHitPoints;
    DieWhenOutOfHitPoints();
}

// |z − 2| × armour × 0.5 for where the car was struck (nothing on its nose), plus a third of
// the other car's speed.
void CarControl::ApplyImpactDamage(const engine::Collision& collision) {
    float z = 0.0f;
    if (collision.contactCount() > 0) {
        z = transform().InverseTransformPoint(collision.GetContact(0).point).z;
    }
    float damage = std::abs(z - kNoseZ) * (coefficientArmor * 0.5f);
    if (CarControl* other = CarOf(collision.rigidbody); other && other != this) {
        damage += other->ImpactSpeed() / 3.0f;
    }
    hitPoints -= damage;
}

void CarControl::ShatterGlass() {
    for (const engine::Ref<engine::GameObject>& piece : shatteredParts) {
        engine::GameObject* object = piece.get();
        if (!object) continue;
        if (auto* glass = object->GetComponent<GlassShatter>()) glass->Shatter();
    }
}

void CarControl::OnTriggerEnter(engine::Collider& other) {
    // Another player's car falls where its owner's falls: that death comes with the owner's word.
    if (other.gameObject().CompareTag(kDeathTriggerTag) && !healthFromOwner_) {
        hitPoints = kDeadHitPoints;
        if (isAlife) {
            // The fall is noticed at once; no smoke or fire, only the explosion.
            ReportDeath();
            StopAsWreck();
            DeathExplosion();
        }
    }
    HandleCheckpoint(other);
}

void CarControl::StopAsWreck() {
    if (engine::VehicleController* controller = carController()) {
        // The toggle would start an engine that is already off.
        if (controller->engineRunning) controller->KillOrStartEngine();
        controller->canControl = false;
    }
    isAlife = false;
}

void CarControl::ReportDeath() {
    if (RaceControllerLink* race = raceController.get()) race->OnCarDeath(gameObject());
}

void CarControl::StartEffect(const std::string& effect, engine::Transform* at) {
    if (effect.empty()) return;
    engine::Transform& node = at ? *at : transform();
    engine().Instantiate(effect, node.position(), node.rotation(), &transform());
}

void CarControl::DeathExplosion() {
    const GameConstants* catalogue = Catalogue();
    if (catalogue && !catalogue->Explosion.empty()) {
        const int pick = engine().random().Range(0, static_cast<int>(catalogue->Explosion.size()));
        const engine::Transform& node = smoke ? *smoke.get() : transform();
        engine().Instantiate(catalogue->Explosion[static_cast<size_t>(pick)], node.position(),
                             node.rotation());
    }
    ThrowOffWheels();
    if (OnBattleRoyalTrack()) StartRoutine(RemoveCarAfter(kWreckLifetime));
}

void CarControl::ThrowOffWheels() {
    engine::VehicleController* controller = carController();
    if (!controller) return;
    const engine::Rigidbody* carBody = GetComponent<engine::Rigidbody>();
    for (engine::WheelCollider* wheel : controller->wheels()) {
        if (!wheel) continue;
        engine::Transform* model = wheel->wheelModel();
        const bool thrownBefore = model && model->gameObject().GetComponent<LooseWheel>();
        // The model leaves first, so hiding the wheel never hides a model hung below it.
        if (model && !thrownBefore) ThrowOff(*model, carBody);
        if (model && &model->gameObject() == &wheel->gameObject()) {
            wheel->SetEnabled(false);  // the model is the wheel's own object: it stays shown
        } else {
            wheel->gameObject().SetActive(false);
        }
    }
}

void CarControl::ThrowOff(engine::Transform& model, const engine::Rigidbody* carBody) {
    engine::GameObject& loose = model.gameObject();
    model.SetParent(nullptr, true);
    auto* body = loose.GetComponent<engine::Rigidbody>();
    if (!body) body = loose.AddComponent<engine::Rigidbody>();
    body->SetMass(kLooseWheelMass);
    body->SetInterpolation(engine::Interpolation::Interpolate);
    // It carries on the way it was turning with the car.
    if (carBody) body->SetVelocity(carBody->GetPointVelocity(model.position()));
    loose.AddComponent<engine::SphereCollider>()->SetRadius(kLooseWheelRadius);
    loose.AddComponent<LooseWheel>()->RemoveAfter(kWreckLifetime);
}

bool CarControl::OnBattleRoyalTrack() const {
    const RaceSceneLink* scene = mainScene.get();
    return scene && scene->IsBattleRoyalTrack();
}

// A battle royal wreck makes room for the car that replaces it, with its loose parts.
engine::Routine CarControl::RemoveCarAfter(double seconds) {
    co_await engine::Seconds{seconds};
    for (const engine::Ref<engine::GameObject>& part : looseParts_) {
        if (engine::GameObject* object = part.get()) engine().Destroy(object);
    }
    engine().Destroy(&gameObject());
}
