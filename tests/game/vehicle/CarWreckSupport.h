// Hits from all round a car, as other cars and walls strike it, and what a dented body must
// still be: shared by the headless dent tests and the drawn wreck.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/vehicle/CarDamageCharp.h"

namespace wreck {

// Closing speeds of a kind of hit, metres per second.
struct Strength {
    float least, most;
};
inline constexpr Strength kScrapes{3.0f, 10.0f};   // a nudge in traffic, a wall brushed
inline constexpr Strength kCrashes{10.0f, 30.0f};  // cars meeting at a corner
inline constexpr Strength kWrecks{30.0f, 60.0f};   // head on into a wall at full speed

// Where a ray from `origin` along `direction` first meets the mesh, if it does.
inline bool FirstHit(const engine::Mesh& mesh, const engine::Vector3& origin,
                     const engine::Vector3& direction, engine::Vector3& point) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    float nearest = 1e30f;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const engine::Vector3 a = v[t[i]], e1 = v[t[i + 1]] - a, e2 = v[t[i + 2]] - a;
        const engine::Vector3 p = glm::cross(direction, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-9f) continue;
        const engine::Vector3 s = origin - a;
        const float u = glm::dot(s, p) / det;
        const engine::Vector3 q = glm::cross(s, e1);
        const float w = glm::dot(direction, q) / det;
        const float along = glm::dot(e2, q) / det;
        if (u < 0.0f || w < 0.0f || u + w > 1.0f || along < 0.0f) continue;
        nearest = std::min(nearest, along);
    }
    if (nearest > 1e29f) return false;
    point = origin + direction * nearest;
    return true;
}

// Strikes a car again and again from every side: mostly from around it at about bumper to
// roof height, now and then from above (a car landing on it); each time at the spot of its
// (dented) hull that faces the blow, by something closing at a speed of the strength and
// glancing off at up to 60 % of that sideways.
class HitsAllRound {
  public:
    HitsAllRound(uint32_t seed, Strength strength) : draw_(seed), strength_(strength) {}

    // One blow through the car's contact handler; false if no point of the hull faced it.
    bool Strike(CarDamageCharp& damage, engine::Collider& other) {
        engine::MeshCollider* hull = damage.DeformColliders.front().get();
        const engine::Mesh& shape = *hull->collisionMesh();
        const engine::Transform& frame = hull->transform();
        const engine::Vector3 middle = shape.bounds().center;

        const float turn = Uniform(0.0f, 6.2831853f);
        const float rise = Uniform(0.0f, 1.0f) < 0.2f ? Uniform(0.4f, 1.3f) : Uniform(-0.1f, 0.4f);
        const engine::Vector3 from(std::cos(rise) * std::sin(turn), std::sin(rise),
                                   std::cos(rise) * std::cos(turn));
        engine::Vector3 at;
        if (!FirstHit(shape, middle + from * 20.0f, -from, at)) return false;

        const engine::Vector3 sideways = glm::normalize(glm::cross(
            from, engine::Vector3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)) + from * 0.01f));
        const engine::Vector3 closing = glm::normalize(-from + sideways * Uniform(0.0f, 0.6f)) *
                                        Uniform(strength_.least, strength_.most);

        engine::ContactPoint contact;
        contact.point = frame.TransformPoint(at);
        contact.normal = frame.TransformDirection(from);
        contact.thisCollider = hull;
        contact.otherCollider = &other;
        engine::Collision hit;
        hit.relativeVelocity = frame.TransformDirection(closing);
        hit.collider = &other;
        hit.gameObject = &other.gameObject();
        hit.contacts = {contact};
        damage.OnCollisionEnter(hit);
        return true;
    }

  private:
    float Uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(draw_);
    }

    std::mt19937 draw_;
    Strength strength_;
};

// How far a dented mesh is from its undamaged shape.
struct Shape {
    float farthest = 0.0f;      // largest move of a vertex from its rest position
    float leastStretch = 1.0f;  // shortest edge over its rest length
    float mostStretch = 1.0f;   // longest edge over its rest length
    int folded = 0;             // triangles now facing away from where they faced
    float seamGap = 0.0f;       // largest gap opened between copies of one vertex
};

inline Shape Measure(const engine::Mesh& mesh, const std::vector<engine::Vector3>& rest) {
    const auto& now = mesh.vertices();
    const auto& t = mesh.triangles();
    Shape shape;
    for (size_t k = 0; k < now.size(); ++k) {
        shape.farthest = std::max(shape.farthest, glm::length(now[k] - rest[k]));
    }
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const uint32_t a = t[i], b = t[i + 1], c = t[i + 2];
        const engine::Vector3 was = glm::cross(rest[b] - rest[a], rest[c] - rest[a]);
        if (glm::length(was) < 1e-6f) continue;  // no area to face anywhere
        if (glm::dot(glm::cross(now[b] - now[a], now[c] - now[a]), was) <= 0.0f) ++shape.folded;
        const uint32_t edges[3][2] = {{a, b}, {b, c}, {c, a}};
        for (const auto& e : edges) {
            const float length = glm::length(rest[e[0]] - rest[e[1]]);
            if (length < 1e-4f) continue;
            const float stretch = glm::length(now[e[0]] - now[e[1]]) / length;
            shape.leastStretch = std::min(shape.leastStretch, stretch);
            shape.mostStretch = std::max(shape.mostStretch, stretch);
        }
    }
    // Copies: vertices that shared a position at rest.
    std::map<std::tuple<long, long, long>, size_t> first;
    for (size_t k = 0; k < rest.size(); ++k) {
        const auto key = std::make_tuple(std::lround(rest[k].x * 1e5), std::lround(rest[k].y * 1e5),
                                         std::lround(rest[k].z * 1e5));
        const auto [it, fresh] = first.emplace(key, k);
        if (!fresh) shape.seamGap = std::max(shape.seamGap, glm::length(now[k] - now[it->second]));
    }
    return shape;
}

// How far a panel lying over the body has moved apart from it: the largest difference between
// the move of a panel vertex and that of the body vertex beneath it (within `near` at rest),
// both in the body's frame. Panels that keep to the body hide its dark inside under them.
inline float PanelDrift(const engine::MeshFilter& body,
                        const std::vector<engine::Vector3>& bodyRest,
                        const engine::MeshFilter& panel,
                        const std::vector<engine::Vector3>& panelRest, float near = 0.05f) {
    const auto& bodyNow = body.mesh->vertices();
    const auto& panelNow = panel.mesh->vertices();
    float drift = 0.0f;
    for (size_t k = 0; k < panelNow.size(); ++k) {
        auto inBody = [&](const engine::Vector3& p) {
            return body.transform().InverseTransformPoint(panel.transform().TransformPoint(p));
        };
        const engine::Vector3 at = inBody(panelRest[k]);
        float nearest = near;
        size_t beneath = bodyRest.size();
        for (size_t j = 0; j < bodyRest.size(); ++j) {
            const float d = glm::length(bodyRest[j] - at);
            if (d < nearest) {
                nearest = d;
                beneath = j;
            }
        }
        if (beneath == bodyRest.size()) continue;
        const engine::Vector3 panelMove = inBody(panelNow[k]) - at;
        const engine::Vector3 bodyMove = bodyNow[beneath] - bodyRest[beneath];
        drift = std::max(drift, glm::length(panelMove - bodyMove));
    }
    return drift;
}

}  // namespace wreck
