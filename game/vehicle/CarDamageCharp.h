#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/MeshCollider.h"

// Dents a car's body where it is struck. For now it holds what each car template sets: the
// settings and the three lists of what may be dented; the denting itself builds on these.
class CarDamageCharp : public engine::Component {
  public:
    float minForce = 1.0f;              // least relative speed that deforms anything
    float multiplier = 0.1f;            // relative velocity to impact vector (times a fixed 0.1)
    float deformRadius = 1.0f;          // vertices and nodes this close to the contact move
    float deformNoise = 0.1f;           // random jitter added to each moved vertex or node
    float deformNodeRadius = 0.5f;      // nodes this close are also twisted
    float maxDeform = 0.5f;             // farthest any vertex or node gets from its rest position
    float maxNodeRotationStep = 10.0f;  // degrees of random twist at full strength
    float maxNodeRotation = 14.0f;      // degrees any node angle may change in one hit

    std::vector<engine::Ref<engine::MeshFilter>> DeformMeshes;       // visible body meshes
    std::vector<engine::Ref<engine::GameObject>> DeformNodes;        // loose body parts
    std::vector<engine::Ref<engine::MeshCollider>> DeformColliders;  // collision meshes
};
