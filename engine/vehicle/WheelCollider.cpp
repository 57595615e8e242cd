#include "engine/vehicle/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// Rolling resistance, as a share of the load.
constexpr float kRollingResistance = 0.012f;
// Below this rolling speed the slip angle is measured against it instead (no blow-up at rest).
constexpr float kMinSlipSpeed = 1.0f;
// Share of the sideways sliding a gripping tyre takes out in one step. Below 1 so that the four
// corners together do not overshoot when the body also turns.
constexpr float kSidewaysResponse = 0.8f;
// A landing's spike is not turned into grip beyond this many times the static load.
constexpr float kMaxLoadFactor = 4.0f;
constexpr float kMaxSpin = 400.0f;  // rad/s
// A wheel smaller than this counts as this big (no division by a zero radius).
constexpr float kSmallestRadius = 0.05f;

float Sign(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
    const float s = std::abs(slip);
    float value = asymptoteValue;
    if (extremumSlip > 0.0f && s <= extremumSlip) {
        const float t = s / extremumSlip;
        value = extremumValue * t * (2.0f - t);  // rises and levels off at the extremum
    } else if (s < asymptoteSlip) {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float smooth = t * t * (3.0f - 2.0f * t);
        value = extremumValue + (asymptoteValue - extremumValue) * smooth;
    }
    return value * stiffness;
}

void WheelCollider::SetWheelModel(Transform* model) {
    wheelModel_ = model;
    modelIsMount_ = model == &transform();
    modelRestRotation_ = IdentityRotation();
    if (modelIsMount_) {
        mountLocalPosition_ = transform().localPosition();
        mountLocalRotation_ = transform().localRotation();
    } else if (model) {
        // A model turned on its mount (a right-hand wheel facing out) keeps that turn.
        modelRestRotation_ = glm::inverse(transform().rotation()) * model->rotation();
    }
}

bool WheelCollider::managed() const {
    Component* manager = manager_.get();
    return manager && manager->isActiveAndEnabled();
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    hit.collider = hitCollider_.get();
    return true;
}

float WheelCollider::rpm() const {
    return angularVelocity_ * 60.0f / (2.0f * glm::pi<float>());
}

float WheelCollider::compression() const {
    if (suspensionDistance <= 0.0f) return grounded_ ? 1.0f : 0.0f;
    return Clamp01(1.0f - extension_ / suspensionDistance);
}

Vector3 WheelCollider::wheelCenter() const {
    return mountPosition_ - mountUp_ * extension_;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    return body_.get();
}

bool WheelCollider::isLeftSide() const {
    return leftSide_;
}

bool WheelCollider::FindBody() {
    if (body_) return true;
    Rigidbody* body = gameObject().GetComponentInParent<Rigidbody>();
    if (!body) return false;
    body_ = body;
    world_ = &PhysicsWorld::Of(engine());
    // The body's weight is shared by every wheel that stands under it.
    int count = 0;
    for (WheelCollider* wheel : body->gameObject().GetComponentsInChildren<WheelCollider>()) {
        if (wheel->gameObject().GetComponentInParent<Rigidbody>() == body) ++count;
    }
    wheelsOnBody_ = std::max(count, 1);
    leftSide_ = body->transform().InverseTransformPoint(MountPosition()).x < 0.0f;
    return true;
}

Vector3 WheelCollider::MountPosition() const {
    if (!modelIsMount_) return transform().position();
    const Transform* parent = transform().parent();
    return parent ? parent->TransformPoint(mountLocalPosition_) : mountLocalPosition_;
}

Quaternion WheelCollider::MountRotation() const {
    if (!modelIsMount_) return transform().rotation();
    const Transform* parent = transform().parent();
    return parent ? parent->rotation() * mountLocalRotation_ : mountLocalRotation_;
}

void WheelCollider::PhysicsMount(Vector3& position, Quaternion& rotation) const {
    // The mount's pose in the body's frame, up the hierarchy to the body's object, placed on the
    // body's physics pose (its Transform may show a pose blended between steps).
    const Rigidbody& body = *body_.get();
    const Transform& bodyTransform = body.transform();
    Vector3 local(0.0f);
    Quaternion turn = IdentityRotation();
    if (&transform() != &bodyTransform) {
        local = modelIsMount_ ? mountLocalPosition_ : transform().localPosition();
        turn = modelIsMount_ ? mountLocalRotation_ : transform().localRotation();
        for (const Transform* t = transform().parent(); t && t != &bodyTransform; t = t->parent()) {
            local = t->localPosition() + t->localRotation() * (t->localScale() * local);
            turn = t->localRotation() * turn;
        }
        local *= bodyTransform.localScale();
    }
    position = body.position() + body.rotation() * local;
    rotation = body.rotation() * turn;
}

void WheelCollider::UpdateContact() {
    grounded_ = false;
    groundBody_ = nullptr;
    penetration_ = 0.0f;
    extension_ = std::max(suspensionDistance, 0.0f);
    if (!FindBody()) return;

    PhysicsMount(mountPosition_, mountRotation_);
    mountUp_ = mountRotation_ * Vector3(0, 1, 0);
    QueryFilter filter{layerMask, false, body_.get()};
    filter.ignoreHeldBodies = true;  // the car's own loose panels are no ground
    RaycastHit hit;
    float extension = 0.0f;
    if (sphereCast) {
        // Start one radius higher, so a wheel already touching the ground still finds it.
        const Vector3 origin = mountPosition_ + mountUp_ * radius;
        if (!world_->SphereCast(origin, radius, -mountUp_, suspensionDistance + radius, hit,
                                filter)) {
            return;
        }
        extension = hit.distance - radius;
    } else {
        if (!world_->Raycast(mountPosition_, -mountUp_, suspensionDistance + radius, hit, filter)) {
            return;
        }
        extension = hit.distance - radius;
    }
    grounded_ = true;
    penetration_ = std::max(0.0f, -extension);
    extension_ = std::clamp(extension, 0.0f, std::max(suspensionDistance, 0.0f));
    hit_.point = hit.point;
    hit_.normal = hit.normal;
    hitCollider_ = hit.collider;
    Rigidbody* ground = hit.rigidbody;
    groundBody_ = ground && !ground->isKinematic() && ground->inWorld() ? ground : nullptr;
}

void WheelCollider::SpinInAir(float dt) {
    const float r = std::max(radius, kSmallestRadius);
    const float inertia = std::max(0.5f * mass * r * r, 0.01f);
    angularVelocity_ += motorTorque / inertia * dt;
    const float braking = std::max(brakeTorque, 0.0f) / inertia * dt;
    angularVelocity_ = std::abs(angularVelocity_) <= braking
                           ? 0.0f
                           : angularVelocity_ - Sign(angularVelocity_) * braking;
    angularVelocity_ *= 1.0f - std::min(0.5f * dt, 1.0f);  // bearings and air
    angularVelocity_ = std::clamp(angularVelocity_, -kMaxSpin, kMaxSpin);
    spinExtra_ = 0.0f;
    hit_.force = 0.0f;
    hit_.forwardSlip = 0.0f;
    hit_.sidewaysSlip = 0.0f;
}

void WheelCollider::ApplyForces(float dt) {
    Rigidbody* body = body_.get();
    if (!body || !body->inWorld() || body->isKinematic() || dt <= 0.0f) return;
    if (!grounded_) {
        SpinInAir(dt);
        return;
    }
    const float gravity = glm::length(world_->gravity());
    const float massShare = body->mass() / static_cast<float>(wheelsOnBody_);
    const float staticLoad = massShare * gravity;
    // The force per m/s that stops this corner's share of the body within one step against the
    // ground. On a moving body both give way: their reduced mass counts, with a cautious share
    // of the other body (every wheel on it pushes it, and it also turns).
    const float groundShare =
        groundBody_ ? groundBody_->mass() / (2.0f * static_cast<float>(wheelsOnBody_)) : 0.0f;
    const float sharedMass =
        groundBody_ ? massShare * groundShare / (massShare + groundShare) : massShare;
    const float stopForce = sharedMass / dt;

    // Suspension: a preloaded spring that rests at targetPosition, a damper, the anti-roll bar,
    // and a bump stop as hard as the ground once the wheel has no travel left.
    const Vector3 groundVelocity =
        groundBody_ ? groundBody_->GetPointVelocity(hit_.point) : Vector3(0.0f);
    const Vector3 mountVelocity = body->GetPointVelocity(mountPosition_) - groundVelocity;
    const float compressionSpeed = -glm::dot(mountVelocity, mountUp_);
    const float compressed = std::max(suspensionDistance, 0.0f) - extension_;
    float suspension = staticLoad +
                       spring * (compressed - suspensionDistance * Clamp01(targetPosition)) +
                       damper * compressionSpeed + antiRollForce;
    if (penetration_ > 0.0f) {
        suspension += (std::max(compressionSpeed, 0.0f) + 0.2f * penetration_ / dt) * stopForce;
    }
    suspension = std::max(suspension, 0.0f);
    body->AddForceAtPosition(mountUp_ * suspension, mountPosition_);
    const float load = std::min(suspension, staticLoad * kMaxLoadFactor);

    // The tyre's frame on the ground.
    const Vector3 normal = hit_.normal;
    const Quaternion steer = glm::angleAxis(glm::radians(steerAngle), Vector3(0, 1, 0));
    const Vector3 heading = mountRotation_ * steer * Vector3(0, 0, 1);
    Vector3 forward = heading - normal * glm::dot(heading, normal);
    if (glm::dot(forward, forward) < 1e-6f) {
        hit_.force = suspension;
        return;  // standing on a wall edge-on: no rolling direction
    }
    forward = glm::normalize(forward);
    const Vector3 side = glm::cross(normal, forward);
    const Vector3 contactVelocity = body->GetPointVelocity(hit_.point) - groundVelocity;
    const float vLong = glm::dot(contactVelocity, forward);
    const float vLat = glm::dot(contactVelocity, side);

    const float longGrip = forwardGripMultiplier * forwardFriction.stiffness * load;
    const float peakLong = forwardFriction.extremumValue * longGrip;
    const float slideLong = forwardFriction.asymptoteValue * longGrip;
    const float r = std::max(radius, kSmallestRadius);
    const float drive = motorTorque / r;
    const float wheelBrake = std::max(brakeTorque, 0.0f) / r;

    // Drive, then the brake (and rolling resistance) against whatever motion is left; a brake
    // holds a car that stands.
    const float vAfterDrive = vLong + drive / stopForce;
    const float brakeForce =
        std::min(wheelBrake + kRollingResistance * load, std::abs(vAfterDrive) * stopForce);
    float longForce = drive - Sign(vAfterDrive) * brakeForce;
    float latForce = 0.0f;
    const float rolling = vLong / r;

    const bool locked =
        !preventLock && wheelBrake > peakLong + std::abs(drive) && std::abs(vLong) > 0.5f;
    bool spinning = false;
    const float slideSpeed = std::max(std::abs(vLong), kMinSlipSpeed);
    const float sideSlip = std::clamp(vLat / slideSpeed, -10.0f, 10.0f);
    if (locked) {
        // A locked tyre slides: it brakes with its sliding grip and holds sideways only with
        // what is left of it, so the rear steps out under the handbrake, and can be caught.
        longForce = -Sign(vLong) * std::min(slideLong, std::abs(vLong) * stopForce);
        const float latLimit = sidewaysFriction.asymptoteValue * sidewaysFriction.stiffness *
                               sidewaysGripMultiplier * load;
        latForce = std::clamp(-vLat * stopForce * kSidewaysResponse, -latLimit, latLimit);
        const float total = std::sqrt(longForce * longForce + latForce * latForce);
        if (total > slideLong && total > 0.0f) {
            longForce *= slideLong / total;
            latForce *= slideLong / total;
        }
        angularVelocity_ = 0.0f;
        spinExtra_ = 0.0f;
    } else {
        if (std::abs(longForce) > peakLong) {
            const bool driving = std::abs(drive) > wheelBrake;
            spinning = driving && !limitWheelspin;
            longForce = Sign(longForce) * (spinning ? slideLong : peakLong);
            if (spinning) {
                const float inertia = std::max(0.5f * mass * r * r, 0.01f);
                const float excess = (std::abs(drive) - slideLong) * r;
                spinExtra_ += Sign(drive) * excess / inertia * dt;
            }
        }
        if (!spinning) spinExtra_ *= 0.7f;  // the spinning wheel catches the ground again
        spinExtra_ = std::clamp(spinExtra_, -kMaxSpin, kMaxSpin);
        angularVelocity_ = std::clamp(rolling + spinExtra_, -kMaxSpin, kMaxSpin);

        const float grip = sidewaysFriction.Evaluate(sideSlip) * sidewaysGripMultiplier;
        const float latLimit = grip * load * (spinning ? 0.6f : 1.0f);
        latForce = std::clamp(-vLat * stopForce * kSidewaysResponse, -latLimit, latLimit);
        // Friction circle: the tyre cannot give its best forward and sideways at once.
        const float peakLat = sidewaysFriction.extremumValue * sidewaysFriction.stiffness *
                              sidewaysGripMultiplier * load;
        const float circle = std::max(peakLong, peakLat);
        const float total = std::sqrt(longForce * longForce + latForce * latForce);
        if (total > circle && total > 0.0f) {
            longForce *= circle / total;
            latForce *= circle / total;
        }
    }

    const Vector3 force = forward * longForce + side * latForce;
    const Vector3 at = hit_.point + normal * std::clamp(forceAppPointDistance, 0.0f, radius);
    body->AddForceAtPosition(force, at);
    if (groundBody_) {
        groundBody_->AddForceAtPosition(-force - mountUp_ * suspension, hit_.point);
    }

    hit_.forwardDir = forward;
    hit_.sidewaysDir = side;
    hit_.force = suspension;
    hit_.sidewaysSlip = sideSlip;
    if (locked || spinning) {
        hit_.forwardSlip = (angularVelocity_ * r - vLong) / slideSpeed;
    } else {
        hit_.forwardSlip =
            peakLong > 0.0f ? longForce / peakLong * forwardFriction.extremumSlip : 0.0f;
    }
}

void WheelCollider::FixedUpdate() {
    if (managed()) return;
    UpdateContact();
    ApplyForces(engine().time().fixedDeltaTime);
}

void WheelCollider::LateUpdate() {
    PlaceModel(engine().time().deltaTime);
}

void WheelCollider::PlaceModel(float dt) {
    Transform* model = wheelModel_.get();
    if (!model) return;
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(angularVelocity_) * dt, 360.0f);
    const Quaternion mount = MountRotation();
    const Vector3 up = mount * Vector3(0, 1, 0);
    const float tilt = leftSide_ ? camber : -camber;  // the top leans outwards on both sides
    const Quaternion pose = mount * glm::angleAxis(glm::radians(steerAngle), Vector3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(tilt), Vector3(0, 0, 1)) *
                            glm::angleAxis(glm::radians(spinAngle_), Vector3(1, 0, 0)) *
                            modelRestRotation_;
    model->SetPositionAndRotation(MountPosition() - up * extension_, pose);
}

void WheelCollider::OnDisable() {
    grounded_ = false;
    groundBody_ = nullptr;
}

}  // namespace engine
