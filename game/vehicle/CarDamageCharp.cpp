#include "game/vehicle/CarDamageCharp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/vehicle/WheelCollider.h"

using engine::Vector3;

namespace {

// Hits from projectiles leave the body as it is.
bool IsProjectile(const engine::Collision& collision) {
    const engine::GameObject* other =
        collision.collider ? &collision.collider->gameObject() : collision.gameObject;
    return other && (other->CompareTag("bullet") || other->CompareTag("rocket"));
}

// A contact on one of this car's wheels (a collider beside a WheelCollider): tyres touch
// things all the time and must not dent the body.
bool OnWheel(const engine::ContactPoint& contact) {
    return contact.thisCollider && contact.thisCollider->GetComponent<engine::WheelCollider>();
}

float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

float MapAngle(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

// Pulls a point back to within `limit` of its rest position, keeping its direction from there.
Vector3 ClampAround(const Vector3& point, const Vector3& rest, float limit) {
    const Vector3 offset = point - rest;
    const float lengthSquared = glm::dot(offset, offset);
    if (lengthSquared <= limit * limit) return point;
    return rest + offset * (limit / std::sqrt(lengthSquared));
}

float Lowest(const std::vector<Vector3>& vertices) {
    float floor = std::numeric_limits<float>::infinity();
    for (const Vector3& vertex : vertices) floor = std::min(floor, vertex.y);
    return floor;
}

}  // namespace

Vector3 LocalEulerAngles(const engine::Transform& transform) {
    // The rotation is Ry * Rx * Rz; glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(transform.localRotation());
    const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0.0f, roll = 0.0f;
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Pitched straight up or down: yaw and roll turn about the same axis; yaw takes it all.
        yaw = std::atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)),
            WrapDegrees(glm::degrees(roll))};
}

void SetLocalEulerAngles(engine::Transform& transform, const Vector3& degrees) {
    const Vector3 r = glm::radians(degrees);
    transform.SetLocalRotation(glm::angleAxis(r.y, Vector3(0, 1, 0)) *
                               glm::angleAxis(r.x, Vector3(1, 0, 0)) *
                               glm::angleAxis(r.z, Vector3(0, 0, 1)));
}

Vector3 CarDamageCharp::AnglesToVector(const Vector3& angles) {
    return {MapAngle(angles.x), MapAngle(angles.y), MapAngle(angles.z)};
}

void CarDamageCharp::Awake() {
    body_ = GetComponent<engine::Rigidbody>();

    // Each car dents its own copy of a mesh, never the model's shared one.
    m_meshData.assign(DeformMeshes.size(), VertexData{});
    meshDents_.assign(DeformMeshes.size(), DentableMesh{});
    for (size_t i = 0; i < DeformMeshes.size(); ++i) {
        engine::MeshFilter* filter = DeformMeshes[i].get();
        if (!filter) continue;
        // The model's mesh, before the copy is taken: its shape is worked out once for all
        // the cars of the model.
        const std::shared_ptr<engine::Mesh> model = filter->mesh;
        const engine::Mesh* mesh = filter->OwnMesh();
        if (!mesh) continue;
        m_meshData[i].permaVerts = mesh->vertices();
        meshDents_[i].Prepare(DentShape::Of(model));
    }

    m_colliderData.assign(DeformColliders.size(), VertexData{});
    colliderDents_.assign(DeformColliders.size(), DentableMesh{});
    colliderFloors_.assign(DeformColliders.size(), -std::numeric_limits<float>::infinity());
    dentedHulls_.assign(DeformColliders.size(), nullptr);
    for (size_t i = 0; i < DeformColliders.size(); ++i) {
        engine::MeshCollider* collider = DeformColliders[i].get();
        const engine::Mesh* mesh = collider ? collider->collisionMesh() : nullptr;
        if (!mesh) continue;
        m_colliderData[i].permaVerts = mesh->vertices();
        std::shared_ptr<const engine::Mesh> model = collider->sharedMesh();
        if (!model) {
            if (const auto* filter = collider->GetComponent<engine::MeshFilter>())
                model = filter->mesh;
        }
        colliderDents_[i].Prepare(DentShape::Of(model), false);
        if (!mesh->vertices().empty()) colliderFloors_[i] = Lowest(mesh->vertices());
    }

    m_permaNodes.assign(DeformNodes.size(), Vector3(0.0f));
    m_permaNodeAngles.assign(DeformNodes.size(), Vector3(0.0f));
    for (size_t i = 0; i < DeformNodes.size(); ++i) {
        engine::GameObject* node = DeformNodes[i].get();
        if (!node) continue;
        m_permaNodes[i] = node->transform().localPosition();
        m_permaNodeAngles[i] = AnglesToVector(LocalEulerAngles(node->transform()));
    }
    m_nodeModified.assign(DeformNodes.size(), false);
}

void CarDamageCharp::OnCollisionEnter(const engine::Collision& collision) {
    const Vector3 velocity = collision.relativeVelocity;
    if (glm::length(velocity) < minForce || IsProjectile(collision)) return;

    const Vector3 force = transform().InverseTransformDirection(velocity) * multiplier * 0.1f;

    // Only the first contact dents the meshes; one on a wheel leaves them alone. The jitter is
    // one draw for the whole hit, so that the body, its panels and its hull dent alike.
    const engine::ContactPoint* contact =
        collision.contacts.empty() || OnWheel(collision.contacts.front())
            ? nullptr
            : &collision.contacts.front();
    if (contact && (!DeformMeshes.empty() || !DeformColliders.empty())) {
        const Vector3 push = force + engine().random().OnUnitSphere() * deformNoise;
        bodies_.assign(std::min(DeformMeshes.size(), meshDents_.size()), nullptr);
        for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i] = DentableBody(i);
        const float share = PlanBodyDents(*contact, push);
        if (share > 0.0f) {
            for (size_t i = 0; i < bodies_.size(); ++i) {
                if (bodies_[i]) meshDents_[i].Commit(*bodies_[i]);
            }
        }
        if (!DeformColliders.empty()) {
            DeformColliderMeshes(share > 0.0f ? contact : nullptr, push * share);
        }
    } else if (!DeformColliders.empty()) {
        DeformColliderMeshes(nullptr, Vector3(0.0f));
    }

    std::fill(m_nodeModified.begin(), m_nodeModified.end(), false);
    const size_t nodeCount = std::min(m_nodeModified.size(), DeformNodes.size());
    if (nodeCount == 0) return;
    const engine::Matrix4 worldToCar = transform().worldToLocalMatrix();
    for (const engine::ContactPoint& contact : collision.contacts) {
        if (OnWheel(contact)) continue;
        const Vector3 point = Vector3(worldToCar * glm::vec4(contact.point, 1.0f));
        for (size_t i = 0; i < nodeCount; ++i) {
            if (!m_nodeModified[i]) m_nodeModified[i] = DeformNode(i, worldToCar, point, force);
        }
    }
}

float CarDamageCharp::PlanBodyDents(const engine::ContactPoint& contact, const Vector3& push) {
    // A blow the body cannot take whole without folding or tearing it is taken in part: the
    // same share everywhere, so that the panels keep lying on the body over them.
    for (float share : {1.0f, 0.5f, 0.25f, 0.125f}) {
        bool holds = true;
        for (size_t i = 0; holds && i < bodies_.size(); ++i) {
            const engine::Mesh* mesh = bodies_[i];
            if (!mesh) continue;
            const std::vector<Vector3>& rest = m_meshData[i].permaVerts;
            const Dent dent = DentIn(DeformMeshes[i]->transform(), contact, push * share);
            holds = !meshDents_[i].Plan(*mesh, rest, dent) || meshDents_[i].PlanHolds(*mesh);
        }
        if (holds) return share;
    }
    return 0.0f;
}

void CarDamageCharp::DeformColliderMeshes(const engine::ContactPoint* contact,
                                          const Vector3& push) {
    // The body's balance is tuned; a reshaped hull must not move it.
    engine::Rigidbody* body = body_.get();
    const Vector3 centerOfMass = body ? body->centerOfMass() : Vector3(0.0f);

    for (size_t i = 0; contact && i < DeformColliders.size() && i < colliderDents_.size(); ++i) {
        engine::MeshCollider* collider = DeformColliders[i].get();
        const engine::Mesh* current = collider ? collider->collisionMesh() : nullptr;
        if (!current || !colliderDents_[i].Fits(*current)) continue;
        Dent dent = DentIn(collider->transform(), *contact, push);
        // A dented hull reaches no lower than the undamaged one did: the car keeps standing on
        // its wheels instead of scraping along, or resting on, its own crumpled underside.
        dent.floor = colliderFloors_[i];
        const std::vector<Vector3>& rest = m_colliderData[i].permaVerts;
        if (!colliderDents_[i].Plan(*current, rest, dent)) continue;
        // The first dent gives the collider a mesh of its own; later ones reshape that, and the
        // collider builds its shape again from the changed mesh.
        std::shared_ptr<engine::Mesh>& own = dentedHulls_[i];
        if (!own || collider->sharedMesh() != own) {
            own = std::make_shared<engine::Mesh>(current->name);
            own->SetVertices(current->vertices());
            own->SetTriangles(current->triangles());
            colliderDents_[i].Commit(*own);
            collider->SetSharedMesh(own);
        } else {
            colliderDents_[i].Commit(*own);
        }
    }

    if (body) body->SetCenterOfMass(centerOfMass);
}

Dent CarDamageCharp::DentIn(const engine::Transform& meshFrame, const engine::ContactPoint& contact,
                            const Vector3& push) const {
    Dent dent;
    dent.point = meshFrame.InverseTransformPoint(contact.point);
    // The push goes into the mesh's frame as it is, without turning it from the car's.
    dent.push = push;
    dent.radius = deformRadius;
    dent.maxDeform = maxDeform;
    return dent;
}

engine::Mesh* CarDamageCharp::DentableBody(size_t i) const {
    engine::MeshFilter* filter = DeformMeshes[i].get();
    engine::Mesh* mesh = filter ? filter->OwnMesh() : nullptr;
    if (!mesh) return nullptr;
    const std::vector<Vector3>& permaVerts = m_meshData[i].permaVerts;
    if (mesh->vertexCount() != permaVerts.size() || !meshDents_[i].Fits(*mesh)) {
        // Rest positions of another mesh would throw vertices anywhere.
        engine::Log::Warning(gameObject().name() + ": mesh '" + mesh->name + "' has " +
                             std::to_string(mesh->vertexCount()) + " vertices, its rest " +
                             "shape " + std::to_string(permaVerts.size()) + "; not dented");
        return nullptr;
    }
    return mesh;
}

bool CarDamageCharp::DeformNode(size_t i, const engine::Matrix4& worldToCar,
                                const Vector3& contactPoint, const Vector3& force) {
    engine::GameObject* node = DeformNodes[i].get();
    // A part that has come off the car (or rides beside it on a joint) no longer moves in the
    // car's frame: shifting it there, or back towards a rest position taken in another frame,
    // would throw it across the world.
    if (!node || !node->transform().IsChildOf(transform())) return false;
    engine::Transform& t = node->transform();

    const Vector3 nodePoint = Vector3(worldToCar * glm::vec4(t.position(), 1.0f));
    const float distance = glm::length(contactPoint - nodePoint);
    engine::Random& random = engine().random();

    float weight = 0.0f;
    bool handled = false;
    if (distance < deformRadius) {
        weight = (deformRadius - distance) / deformRadius;
        const Vector3 moved =
            t.localPosition() + force * weight + random.OnUnitSphere() * deformNoise;
        t.SetLocalPosition(ClampAround(moved, m_permaNodes[i], maxDeform));
        handled = true;
    }
    if (distance < deformNodeRadius) {
        // Each hit twists a node by at most maxNodeRotation from where this hit found it.
        const Vector3 before = AnglesToVector(LocalEulerAngles(t));
        const Vector3 twisted = before + (weight * random.OnUnitSphere()) * maxNodeRotationStep;
        const Vector3 reach(maxNodeRotation);
        SetLocalEulerAngles(t, glm::clamp(twisted, before - reach, before + reach));
        return true;
    }
    return handled;
}
