#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/CarDamageCharpDent.h"

// The rest positions of one mesh's vertices, in that mesh's frame and vertex order.
struct VertexData {
    std::vector<engine::Vector3> permaVerts;
};

// Dents a car's body where it is struck. On a hard enough collision it pushes the vertices of
// the listed body meshes and collision meshes along the impact, with a little random jitter,
// never farther than maxDeform from where they started, and shifts and twists the listed loose
// parts near the contacts. Dents add up over the car's life; a new car starts undamaged.
//
// A dent is one smooth bowl (DentableMesh): the jitter is drawn once per hit, not per vertex,
// and fades with the push towards the rim, so neighbouring vertices move together, copies of a
// vertex never part, and any number of hits leaves a dented car rather than a cloud of spikes.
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

    // Angles in [0, 360) read as (-180, 180]: above 180 counts backwards.
    static engine::Vector3 AnglesToVector(const engine::Vector3& angles);

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

  private:
    // The hit as one mesh sees it, in that mesh's frame.
    Dent DentIn(const engine::Transform& meshFrame, const engine::ContactPoint& contact,
                const engine::Vector3& push) const;
    // The visible mesh i if it can be dented (it is the one its rest shape was taken from).
    engine::Mesh* DentableBody(size_t i) const;
    // Plans the dents of bodies_ at the largest share of the push that they all hold; that
    // share, or 0 when none does.
    float PlanBodyDents(const engine::ContactPoint& contact, const engine::Vector3& push);
    // Whether node i counts as handled for the rest of this hit.
    bool DeformNode(size_t i, const engine::Matrix4& worldToCar,
                    const engine::Vector3& contactPoint, const engine::Vector3& force);
    // Dents the collision meshes (none when contact is null), keeping the centre of mass.
    void DeformColliderMeshes(const engine::ContactPoint* contact, const engine::Vector3& push);

    engine::Ref<engine::Rigidbody> body_;
    std::vector<VertexData> m_meshData;
    std::vector<VertexData> m_colliderData;
    std::vector<engine::Vector3> m_permaNodes;
    std::vector<engine::Vector3> m_permaNodeAngles;
    std::vector<bool> m_nodeModified;

    // Beside m_meshData and m_colliderData: each mesh prepared for denting.
    std::vector<DentableMesh> meshDents_, colliderDents_;
    std::vector<engine::Mesh*> bodies_;  // this hit's dentable visible meshes
    std::vector<float> colliderFloors_;  // each hull's undamaged lowest point
    // Each collider's own dented copy of its mesh, made at its first dent.
    std::vector<std::shared_ptr<engine::Mesh>> dentedHulls_;
};

// A Transform's local rotation as angles in degrees, each in [0, 360): turned about Z first,
// then X, then Y (roll, pitch, yaw), so pitch stays within a quarter turn of level.
engine::Vector3 LocalEulerAngles(const engine::Transform& transform);
void SetLocalEulerAngles(engine::Transform& transform, const engine::Vector3& degrees);
