/*
 * Turns a block's early collisions into fixed joints to the bodies it touches, until a counter
 * closes the joining for good.
 */
#include "game/vehicle/blockScript.h"

#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"

namespace {
constexpr int kJoiningContacts = 2;
}

void blockScript::OnCollisionEnter(const engine::Collision& collision) {
    if (isReady) return;
    for (const engine::ContactPoint& contact : collision.contacts) {
        if (!contact.otherCollider) continue;
        // Static ground and walls have no body to hold on to.
        auto* other = contact.otherCollider->gameObject().GetComponent<engine::Rigidbody>();
        if (!other) continue;
        auto* joint = gameObject().AddComponent<engine::FixedJoint>();
        joint->SetConnectedBody(other);
        joint->SetEnableCollision(false);
        joint->SetBreakForce(breakForce);
        joint->SetBreakTorque(breakTorque);
    }
    // Counted per collision, not per joint: one with four contact points adds 1, and so does
    // landing on static ground, which makes no joint.
    ++iterator;
    if (iterator >= kJoiningContacts) isReady = true;
}
