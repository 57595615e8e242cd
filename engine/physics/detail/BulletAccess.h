#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// For engine modules that drive Bullet themselves (a vehicle's own constraints or actions).
// Game code never includes this.
namespace engine::detail {

btDiscreteDynamicsWorld& BulletWorld(PhysicsWorld& world);
// The body's Bullet rigid body (built first if it changed); null while it is not in a world.
// Its frame is the centre of mass: Rigidbody::worldCenterOfMass, not the object's origin.
btRigidBody* BulletBody(Rigidbody& rigidbody);

}  // namespace engine::detail
