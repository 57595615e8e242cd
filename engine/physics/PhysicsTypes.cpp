/*
 * Finds the object or Transform behind a collision or ray hit, giving null when the collision has
 * no object or the hit no collider.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

Transform* Collision::transform() const {
    return gameObject ? &gameObject->transform() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->gameObject().transform() : nullptr;
}

}  // namespace engine
