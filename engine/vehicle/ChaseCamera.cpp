/*
 * Places and aims a camera behind a car once a frame, in a fixed chain: followed picks the car,
 * Desired gives the ideal place and aim point, the place is eased as an offset from the car,
 * KeepClear shortens it for obstacles, and the aim is eased last from the final position.
 * LateUpdate runs the chain with easing and SnapToTarget runs it without. Both leave offset_,
 * lastCar_ and clearShare_ filled, so a frame after a snap carries on from there. The eased offset
 * never takes in what KeepClear cut off, so an obstacle does not disturb it.
 */
#include "engine/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"

namespace engine {
namespace {

// The share of the remaining gap to close in this step. Two steps of half the length close as much
// as one whole step, so the motion does not depend on the frame rate: rate 6 at dt 1/60 gives
// about 0.095. A negative rate counts as 0 and moves nothing.
float Ease(float rate, float dt) {
    return 1.0f - std::exp(-std::max(rate, 0.0f) * dt);
}

// The picture is never wider than this (the renderer letterboxes it): the near plane's corners
// reach no farther out than at this shape.
constexpr float kWidestAspect = 16.0f / 9.0f;

}  // namespace

// An explicit playerCar wins over the search. The search runs anew on each call, so the answer can
// change between frames; LateUpdate notices that through lastCar_.
Transform* ChaseCamera::followed() const {
    if (Transform* car = playerCar.get()) return car;
    if (!followPlayerCar) return nullptr;
    VehicleController* player = VehicleController::FindPlayerCar(engine());
    return player ? &player->transform() : nullptr;
}

Vector3 ChaseCamera::Desired(const Transform& car, Vector3& look) {
    Vector3 forward = car.forward();
    forward.y = 0.0f;
    // With the nose within about 6° of vertical the flat direction is too short to trust, and
    // normalizing a zero vector would give NaN.
    if (glm::length(forward) > 0.1f) heading_ = glm::normalize(forward);  // else keep the last
    Vector3 velocity(0.0f);
    if (const Rigidbody* body = car.gameObject().GetComponent<Rigidbody>()) {
        velocity = body->velocity();
    }
    Vector3 lead = velocity * lookAheadTime;
    // With the default 0.25 s and 6 m the cap takes hold above 24 m/s: at 30 m/s the lead would be
    // 7.5 m and is cut to 6.
    if (glm::length(lead) > maxLookAhead) lead = glm::normalize(lead) * maxLookAhead;
    const Vector3 origin = car.position();
    look = origin + Vector3(0.0f, lookHeight, 0.0f) + lead;
    return origin + Vector3(0.0f, height, 0.0f) - heading_ * distance;
}

float ChaseCamera::Reach() const {
    float reach = clearance;
    if (const Camera* camera = GetComponent<Camera>(); camera && !camera->orthographic) {
        const float halfHeight =
            camera->nearClipPlane * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
        const Vector3 corner(halfHeight * kWidestAspect, halfHeight, camera->nearClipPlane);
        // With a near plane at 0.3 and a 60° field of view the corner lies about 0.46 away, so it
        // replaces a clearance of 0.3.
        reach = std::max(reach, glm::length(corner));
    }
    return reach;
}

bool ChaseCamera::OwnPart(const RaycastHit& hit, const Transform& car, const Rigidbody* body) {
    if (body && hit.rigidbody == body) return true;
    if (const Transform* at = hit.transform(); at && at->IsChildOf(car)) return true;
    if (!hit.rigidbody || !body) return false;
    const FixedJoint* joint = hit.rigidbody->GetComponent<FixedJoint>();
    // The joint must sit on the part that was hit and point at the car's body. Once it is inactive
    // the part counts as an obstacle like any other.
    return joint && joint->active() && joint->connectedBody() == body;
}

Vector3 ChaseCamera::KeepClear(const Transform& car, const Vector3& wanted, float dt, bool snap) {
    PhysicsWorld& world = PhysicsWorld::Of(engine());
    const Rigidbody* body = car.gameObject().GetComponent<Rigidbody>();
    QueryFilter filter;
    filter.layerMask = obstacleMask;
    filter.ignoreBody = body;
    // Its own panels riding on joints are left out before their shapes are tested.
    filter.ignoreHeldBodies = true;

    // Out from above the car's middle to the camera: the first thing in between stops it.
    const Vector3 pivot = car.position() + Vector3(0.0f, lookHeight, 0.0f);
    const Vector3 toCamera = wanted - pivot;
    const float length = glm::length(toCamera);
    float clear = 1.0f;
    if (length > 1e-3f) {
        world.SphereCastAll(pivot, Reach(), toCamera / length, length, hits_, filter);
        for (const RaycastHit& hit : hits_) {  // nearest first
            if (OwnPart(hit, car, body)) continue;
            // A hit 3 m out on a 6 m way gives 0.5. Kept as a share and not in metres, it still
            // fits when the wanted distance changes.
            clear = std::clamp(hit.distance / length, 0.0f, 1.0f);
            break;
        }
    }
    if (snap || clear < clearShare_) {
        clearShare_ = clear;
    } else {
        // The step closes at most the whole gap, so clearShare_ never passes the share that is
        // clear now.
        clearShare_ += (clear - clearShare_) * Ease(clearanceRecovery, dt);
    }
    Vector3 position = pivot + toCamera * clearShare_;

    // Never under the ground.
    const Vector3 above = position + Vector3(0.0f, 2.0f, 0.0f);
    // The ray starts 2 m above the camera, so it still finds ground that the camera has sunk below
    // by less than that. Hits with a rigidbody are passed over, so a car underneath does not lift
    // the camera.
    world.RaycastAll(above, Vector3(0, -1, 0), 2.0f + clearance, hits_, filter);
    for (const RaycastHit& hit : hits_) {
        if (hit.rigidbody) continue;
        position.y = std::max(position.y, hit.point.y + clearance);
        break;
    }
    return position;
}

void ChaseCamera::OnEnable() {
    haveOffset_ = false;
    clearShare_ = 1.0f;
}

void ChaseCamera::SnapToTarget() {
    Transform* car = followed();
    if (!car) return;
    Vector3 look;
    const Vector3 wanted = Desired(*car, look);
    offset_ = wanted - car->position();
    haveOffset_ = true;
    lastCar_ = car;
    const Vector3 position = KeepClear(*car, wanted, 0.0f, true);
    transform().SetPosition(position);
    if (glm::length(look - position) > 1e-4f) transform().LookAt(look);
}

void ChaseCamera::LateUpdate() {
    Transform* car = followed();
    if (!car) return;
    const float dt = engine().time().deltaTime;
    Vector3 look;
    const Vector3 desired = Desired(*car, look);
    // Eased relative to the car, so the camera swings round after it without falling behind
    // at speed.
    const Vector3 origin = car->position();
    // lastCar_ is only compared, never read through, so it may outlive the car it points to.
    if (!haveOffset_ || car != lastCar_) offset_ = transform().position() - origin;
    offset_ += (desired - origin - offset_) * Ease(positionSmoothing, dt);
    haveOffset_ = true;
    lastCar_ = car;
    const Vector3 position = KeepClear(*car, origin + offset_, dt, false);

    const Vector3 aim = look - position;
    Quaternion rotation = transform().rotation();
    if (glm::length(aim) > 1e-4f) {
        const Quaternion wanted = glm::quatLookAtLH(glm::normalize(aim), Vector3(0, 1, 0));
        rotation = glm::slerp(rotation, wanted, Ease(rotationSmoothing, dt));
    }
    transform().SetPositionAndRotation(position, glm::normalize(rotation));
}

}  // namespace engine
