#include "game/vehicle/CarDamageCharp.h"

#include <algorithm>
#include <cmath>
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

// A dented collision hull reaches no lower than the undamaged one did: the car keeps standing
// on its wheels instead of scraping along, or resting on, its own crumpled underside.
void KeepAboveRestFloor(engine::Mesh& mesh, const std::vector<Vector3>& rest) {
    if (rest.empty() || mesh.vertexCount() != rest.size()) return;
    float floor = rest.front().y;
    for (const Vector3& vertex : rest) floor = std::min(floor, vertex.y);
    bool raised = false;
    for (Vector3& vertex : mesh.MutableVertices()) {
        if (vertex.y < floor) {
            vertex.y = floor;
            raised = true;
        }
    }
    if (raised) {
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
    }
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
    for (size_t i = 0; i < DeformMeshes.size(); ++i) {
        engine::MeshFilter* filter = DeformMeshes[i].get();
        const engine::Mesh* mesh = filter ? filter->OwnMesh() : nullptr;
        if (mesh) m_meshData[i].permaVerts = mesh->vertices();
    }

    m_colliderData.assign(DeformColliders.size(), VertexData{});
    for (size_t i = 0; i < DeformColliders.size(); ++i) {
        engine::MeshCollider* collider = DeformColliders[i].get();
        const engine::Mesh* mesh = collider ? collider->collisionMesh() : nullptr;
        if (mesh) m_colliderData[i].permaVerts = mesh->vertices();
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

    for (size_t i = 0; i < DeformMeshes.size() && i < m_meshData.size(); ++i) {
        engine::MeshFilter* filter = DeformMeshes[i].get();
        engine::Mesh* mesh = filter ? filter->OwnMesh() : nullptr;
        if (!mesh) continue;
        DeformMesh(*mesh, m_meshData[i].permaVerts, filter->transform(), collision.contacts, force);
    }

    if (!DeformColliders.empty()) DeformColliderMeshes(collision, force);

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

void CarDamageCharp::DeformColliderMeshes(const engine::Collision& collision,
                                          const Vector3& force) {
    // The body's balance is tuned; a reshaped hull must not move it.
    engine::Rigidbody* body = body_.get();
    const Vector3 centerOfMass = body ? body->centerOfMass() : Vector3(0.0f);

    for (size_t i = 0; i < DeformColliders.size() && i < m_colliderData.size(); ++i) {
        engine::MeshCollider* collider = DeformColliders[i].get();
        const engine::Mesh* current = collider ? collider->collisionMesh() : nullptr;
        if (!current) continue;
        auto dented = std::make_shared<engine::Mesh>(current->name);
        dented->SetVertices(current->vertices());
        dented->SetTriangles(current->triangles());
        DeformMesh(*dented, m_colliderData[i].permaVerts, collider->transform(), collision.contacts,
                   force);
        KeepAboveRestFloor(*dented, m_colliderData[i].permaVerts);
        collider->SetSharedMesh(std::move(dented));
    }

    if (body) body->SetCenterOfMass(centerOfMass);
}

void CarDamageCharp::DeformMesh(engine::Mesh& mesh, const std::vector<Vector3>& permaVerts,
                                const engine::Transform& meshFrame,
                                const std::vector<engine::ContactPoint>& contacts,
                                const Vector3& force) {
    if (!contacts.empty()) {
        // Only the first contact point dents; one on a wheel leaves the mesh alone.
        const engine::ContactPoint& contact = contacts.front();
        if (OnWheel(contact)) return;
        if (mesh.vertexCount() != permaVerts.size()) {
            // Rest positions of another mesh would throw vertices anywhere.
            engine::Log::Warning(gameObject().name() + ": mesh '" + mesh.name + "' has " +
                                 std::to_string(mesh.vertexCount()) + " vertices, its rest " +
                                 "shape " + std::to_string(permaVerts.size()) + "; not dented");
            return;
        }
        const Vector3 point = meshFrame.InverseTransformPoint(contact.point);
        const float radius = deformRadius;
        const float radiusSquared = radius * radius;
        engine::Random& random = engine().random();
        std::vector<Vector3>& vertices = mesh.MutableVertices();
        for (size_t k = 0; k < vertices.size(); ++k) {
            Vector3& vertex = vertices[k];
            const Vector3 offset = vertex - point;
            const float distanceSquared = glm::dot(offset, offset);
            if (!(distanceSquared < radiusSquared)) continue;  // most of the body: no square root
            const float distance = std::sqrt(distanceSquared);
            if (!(distance < radius)) continue;
            vertex += force * ((radius - distance) / radius) + random.OnUnitSphere() * deformNoise;
            vertex = ClampAround(vertex, permaVerts[k], maxDeform);
        }
    }
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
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
