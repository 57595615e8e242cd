#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {

// Follows the player's car from behind and above (on the camera's object, in LateUpdate): its
// place behind the car and its aim ease after the car's turns (never lagging further behind at
// speed), the aim leading the car by where it is going. A ball swept from above the car's
// middle out to that place stops the camera short of the first thing in the way, wall or other
// car, so that neither it nor its near plane ever enters one; the car it follows and the bodies
// that are its own (its children, and parts held to it by a joint) are not in the way. It
// comes in at once and eases back out once the way is clear again. A ray down keeps it above
// the ground. It never touches the Camera's settings (the game sets the far clip from the
// stored view distance).
//
// Switched on again (after an intro flight) it eases over from wherever the camera is; only
// SnapToTarget jumps. With no playerCar (or once it is gone) and followPlayerCar set, it follows
// the enabled VehicleController that has isPlayerCar.
class ChaseCamera : public Component {
  public:
    TransformRef playerCar;
    bool followPlayerCar = true;

    float distance = 6.0f;           // behind the car, metres
    float height = 2.2f;             // above the car's origin
    float lookHeight = 1.0f;         // the aim, above the car's origin
    float positionSmoothing = 6.0f;  // per second: higher follows tighter
    float rotationSmoothing = 10.0f;
    float lookAheadTime = 0.25f;     // seconds of the car's travel the aim leads by
    float maxLookAhead = 6.0f;       // metres
    float clearance = 0.3f;          // kept from walls, cars and ground (at least the near plane)
    float clearanceRecovery = 2.5f;  // per second: how fast it eases back out once clear
    uint32_t obstacleMask = kAllLayers;

    // The car followed now (playerCar, or the player's car found), or null.
    Transform* followed() const;
    // Puts the camera where it would settle, at once.
    void SnapToTarget();

    void OnEnable() override;
    void LateUpdate() override;

  private:
    Vector3 Desired(const Transform& car, Vector3& look);
    // Where the camera may be on its way out to `wanted`; at once (snap) or eased out.
    Vector3 KeepClear(const Transform& car, const Vector3& wanted, float dt, bool snap);
    // The radius of the ball swept: the clearance, or the near plane's corners if farther.
    float Reach() const;
    // Whether a hit is on the followed car or one of its own parts.
    static bool OwnPart(const RaycastHit& hit, const Transform& car, const Rigidbody* body);

    std::vector<RaycastHit> hits_;
    // How much of the way out to where it wants to be the camera goes: 1 with nothing in the
    // way; eased back up after an obstacle.
    float clearShare_ = 1.0f;
    // Where the camera sits from the car, eased; taken afresh from where the camera stands when
    // switched on or given another car.
    Vector3 offset_{0.0f};
    bool haveOffset_ = false;
    const Transform* lastCar_ = nullptr;
    Vector3 heading_{0.0f, 0.0f, 1.0f};
};

}  // namespace engine
