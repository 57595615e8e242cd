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
// speed), the aim leading the car by where it is going. A ray
// cast back from the car keeps the camera in front of walls and above the ground; moving
// bodies (other cars, loose parts) never push it. It never touches the Camera's settings (the
// game sets the far clip from the stored view distance).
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
    float lookAheadTime = 0.25f;  // seconds of the car's travel the aim leads by
    float maxLookAhead = 6.0f;    // metres
    float clearance = 0.3f;       // kept from walls and ground
    uint32_t obstacleMask = kAllLayers;

    // The car followed now (playerCar, or the player's car found), or null.
    Transform* followed() const;
    // Puts the camera where it would settle, at once.
    void SnapToTarget();

    void OnEnable() override;
    void LateUpdate() override;

  private:
    Vector3 Desired(const Transform& car, Vector3& look);
    Vector3 KeepClear(const Transform& car, const Vector3& wanted);

    std::vector<RaycastHit> hits_;
    // Where the camera sits from the car, eased; taken afresh from where the camera stands when
    // switched on or given another car.
    Vector3 offset_{0.0f};
    bool haveOffset_ = false;
    const Transform* lastCar_ = nullptr;
    Vector3 heading_{0.0f, 0.0f, 1.0f};
};

}  // namespace engine
