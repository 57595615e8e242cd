/*
 * Turns a collider's geometry, at one scale, into a Bullet shape with its offset, centroid and
 * volume. BuildShape records what the shape was made from and hands over to one setter per kind;
 * ShapeHolder::Matches later compares that record to tell whether the shape can be reused. Scale
 * is baked into the dimensions and points, so a new scale needs a new shape. A mesh becomes a
 * triangle shape when it is neither moving nor convex, and otherwise a hull over the few points
 * SimplifiedHullPoints picks. Geometry that gives nothing to collide with leaves a holder whose
 * shape is null.
 */
#include "engine/physics/detail/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/physics/detail/Convert.h"

namespace engine::detail {
namespace {

constexpr float kPi = 3.14159265358979f;
// Floor for half sizes and radii, so a collider scaled to zero on an axis still has a positive
// size and volume.
constexpr float kMinExtent = 1e-4f;
constexpr btScalar kHullMargin = 0.02f;

float MaxAbs(const Vector3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// A mirrored scale gives a positive size but still moves the centre to the other side. Size (2, 1,
// 1) at scale (1, -3, 1) gives half sizes (1, 1.5, 0.5) and volume 6.
void SetBox(ShapeHolder& holder, const Vector3& center, const Vector3& size, const Vector3& scale) {
    btVector3 half = ToBt(glm::abs(size * scale) * 0.5f);
    half.setMax(btVector3(kMinExtent, kMinExtent, kMinExtent));
    auto box = std::make_unique<btBoxShape>(half);
    // Bullet keeps the margin inside a box; a thin box needs a thinner one.
    const btScalar minHalf = std::min({half.x(), half.y(), half.z()});
    // A half size of 0.04 gets a margin of 0.02; from 0.08 upwards the margin stays at 0.04.
    box->setMargin(std::min(btScalar(0.04), minHalf * btScalar(0.5)));
    holder.offset.setOrigin(ToBt(center * scale));
    holder.volume = 8.0f * half.x() * half.y() * half.z();
    holder.shape = std::move(box);
}

void SetSphere(ShapeHolder& holder, const Vector3& center, float radius, const Vector3& scale) {
    // A ball cannot be stretched, so radius 0.5 at scale (1, 3, 2) becomes 1.5 all round.
    const float r = std::max(kMinExtent, std::abs(radius) * MaxAbs(scale));
    holder.shape = std::make_unique<btSphereShape>(r);
    holder.offset.setOrigin(ToBt(center * scale));
    holder.volume = 4.0f / 3.0f * kPi * r * r * r;
}

void SetCapsule(ShapeHolder& holder, const ColliderGeometry& g, const Vector3& scale) {
    // The axis also indexes the scale below, so a direction outside 0 to 2 is brought into range
    // first.
    const int axis = std::clamp(g.direction, 0, 2);
    const Vector3 s = glm::abs(scale);
    // The radius follows the larger of the two scales across the axis; the height follows the
    // scale along it.
    const float across =
        axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    const float r = std::max(kMinExtent, std::abs(g.radius) * across);
    const float height = std::abs(g.height) * s[axis];
    // Bullet wants the length between the cap centres, not the full height. Along y, height 2 and
    // radius 0.5 at scale (1, 2, 1) give 4 - 1 = 3. A height below twice the radius gives 0, which
    // is a ball.
    const float cylinder = std::max(0.0f, height - 2.0f * r);
    if (axis == 0) {
        holder.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    } else if (axis == 1) {
        holder.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    } else {
        holder.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    }
    holder.offset.setOrigin(ToBt(g.center * scale));
    holder.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
}

// Needs at least one point, since points[0] is read; SetMesh turns an empty mesh away before this.
void SetHull(ShapeHolder& holder, const std::vector<btVector3>& scaled) {
    const std::vector<btVector3> points = SimplifiedHullPoints(scaled);
    // Bullet copies the points, so the local vector may go. The stride is a whole btVector3, which
    // carries a fourth, padding component.
    auto hull = std::make_unique<btConvexHullShape>(&points[0].x(), static_cast<int>(points.size()),
                                                    static_cast<int>(sizeof(btVector3)));
    hull->setMargin(kHullMargin);
    btVector3 lo = points[0], hi = points[0];
    for (const btVector3& p : points) {
        lo.setMin(p);
        hi.setMax(p);
    }
    // Centroid and volume are those of the bounding box, an estimate of the hull's own. Each side
    // is floored, so a flat mesh still has some volume to weigh by.
    const btVector3 extent = hi - lo;
    holder.centroid = (lo + hi) * btScalar(0.5);
    holder.volume = std::max(extent.x(), kMinExtent) * std::max(extent.y(), kMinExtent) *
                    std::max(extent.z(), kMinExtent);
    holder.shape = std::move(hull);
}

// Bullet reads vertices and indices in place through the mesh interface. They must stay in the
// holder, neither resized nor freed, for as long as the shape is used.
void SetTriangles(ShapeHolder& holder, const Mesh& mesh, const std::vector<btVector3>& scaled) {
    holder.vertices.reserve(scaled.size() * 3);
    for (const btVector3& p : scaled) {
        holder.vertices.push_back(p.x());
        holder.vertices.push_back(p.y());
        holder.vertices.push_back(p.z());
    }
    holder.indices.assign(mesh.triangles().begin(), mesh.triangles().end());
    holder.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh.triangleCount()), holder.indices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(scaled.size()), holder.vertices.data(),
        static_cast<int>(3 * sizeof(btScalar)));
    holder.shape = std::make_unique<btBvhTriangleMeshShape>(holder.meshInterface.get(), true);
    btVector3 lo, hi;
    holder.shape->getAabb(btTransform::getIdentity(), lo, hi);
    // The volume stays 0. Just shapes built as not moving come here, while the mass sharing in
    // World::RebuildMoving reads shapes built as moving.
    holder.centroid = (lo + hi) * btScalar(0.5);
}

void SetMesh(ShapeHolder& holder, const ColliderGeometry& g, const Vector3& scale, bool moving) {
    // Returning without a shape is how an empty mesh is reported: World::EnsureShape turns the
    // null shape into a null holder for its callers. A mesh with vertices but no triangles ends
    // the same way unless it becomes a hull.
    if (!g.mesh || g.mesh->vertexCount() == 0) return;
    std::vector<btVector3> scaled;
    scaled.reserve(g.mesh->vertexCount());
    for (const Vector3& v : g.mesh->vertices()) scaled.push_back(ToBt(v * scale));
    if (moving || g.convex) {
        SetHull(holder, scaled);
    } else if (g.mesh->triangleCount() > 0) {
        SetTriangles(holder, *g.mesh, scaled);
    }
}

}  // namespace

// Compares kind, scale, motion and mesh identity, but not centre, size, radius, height or the
// convex flag. A change to those has to come through the collider's shapeDirty_ flag, which
// World::EnsureShape tests first.
bool ShapeHolder::Matches(const ColliderGeometry& geometry, const Vector3& builtScale,
                          bool builtMoving) const {
    if (geometry.kind != kind || builtScale != scale || builtMoving != moving) return false;
    if (kind != ColliderGeometry::Kind::Mesh) return true;
    const uint64_t id = geometry.mesh ? geometry.mesh->id() : 0;
    const uint64_t version = geometry.mesh ? geometry.mesh->version() : 0;
    return id == meshId && version == meshVersion;
}

std::shared_ptr<ShapeHolder> BuildShape(const ColliderGeometry& g, const Vector3& scale,
                                        bool moving) {
    // The holder itself is never null; callers must test its shape.
    auto holder = std::make_shared<ShapeHolder>();
    holder->kind = g.kind;
    holder->scale = scale;
    holder->moving = moving;
    switch (g.kind) {
        case ColliderGeometry::Kind::None:
            break;
        case ColliderGeometry::Kind::Box:
            SetBox(*holder, g.center, g.size, scale);
            break;
        case ColliderGeometry::Kind::Sphere:
            SetSphere(*holder, g.center, g.radius, scale);
            break;
        case ColliderGeometry::Kind::Capsule:
            SetCapsule(*holder, g, scale);
            break;
        case ColliderGeometry::Kind::Mesh:
            holder->meshId = g.mesh ? g.mesh->id() : 0;
            holder->meshVersion = g.mesh ? g.mesh->version() : 0;
            SetMesh(*holder, g, scale, moving);
            break;
    }
    return holder;
}

// The six axes first, so a hull keeps the mesh's bounds exactly (what it rests on), then the
// rest spread evenly over the sphere (a golden-angle spiral). Computed once.
const std::array<btVector3, kMaxHullPoints>& HullDirections() {
    static const std::array<btVector3, kMaxHullPoints> directions = [] {
        std::array<btVector3, kMaxHullPoints> d;
        const btVector3 axes[6] = {btVector3(1, 0, 0),  btVector3(-1, 0, 0), btVector3(0, 1, 0),
                                   btVector3(0, -1, 0), btVector3(0, 0, 1),  btVector3(0, 0, -1)};
        for (int i = 0; i < 6; ++i) d[static_cast<size_t>(i)] = axes[i];
        // The 58 directions left after the axes.
        constexpr int spiral = kMaxHullPoints - 6;
        // The golden angle, about 2.4 radians, keeps successive turns from lining up.
        const float golden = kPi * (3.0f - std::sqrt(5.0f));
        for (int i = 0; i < spiral; ++i) {
            // Steps y evenly from about 0.983 down to -0.983; the half step keeps the spiral off
            // the poles, which the axes already cover.
            const float y = 1.0f - (static_cast<float>(i) + 0.5f) * 2.0f / spiral;
            const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float a = golden * static_cast<float>(i);
            d[static_cast<size_t>(6 + i)] = btVector3(std::cos(a) * r, y, std::sin(a) * r);
        }
        return d;
    }();
    return directions;
}

// Up to 64 points come back unchanged, duplicates included. Above that, the farthest point along
// each direction is kept, so the result has at most 64 points and may have far fewer.
std::vector<btVector3> SimplifiedHullPoints(const std::vector<btVector3>& points) {
    if (points.size() <= static_cast<size_t>(kMaxHullPoints)) return points;
    // One pass over the points for all the directions at once, each the point farthest along
    // it (the first of equals), the dot products made as btVector3::dot makes them.
    struct Along {
        // One array per component, so that four neighbouring directions load as one vector.
        std::array<btScalar, kMaxHullPoints> x, y, z;
    };
    static const Along along = [] {
        Along a;
        for (size_t k = 0; k < kMaxHullPoints; ++k) {
            a.x[k] = HullDirections()[k].x();
            a.y[k] = HullDirections()[k].y();
            a.z[k] = HullDirections()[k].z();
        }
        return a;
    }();
    // Four directions a lane, sixteen at a time over all the points, so that their best so far
    // stay in registers; each lane makes its dot product in the same order as above.
    static_assert(sizeof(btScalar) == sizeof(int32_t));
    using Lanes = btScalar __attribute__((vector_size(16)));
    using IndexLanes = int32_t __attribute__((vector_size(16)));
    // With 64 directions and blocks of 16, the points are walked four times.
    constexpr size_t kWidth = 4, kGroups = 4, kBlock = kWidth * kGroups;
    static_assert(kMaxHullPoints % kBlock == 0);
    const auto load = [](const btScalar* from) {
        Lanes lanes;
        // A copy, because the float arrays need not be aligned to 16 bytes as a direct vector read
        // would require.
        std::memcpy(&lanes, from, sizeof lanes);
        return lanes;
    };
    std::array<uint32_t, kMaxHullPoints> best{};
    for (size_t first = 0; first < kMaxHullPoints; first += kBlock) {
        Lanes ax[kGroups], ay[kGroups], az[kGroups], bestDot[kGroups];
        IndexLanes bestIndex[kGroups];
        const btVector3& p = points[0];
        for (size_t g = 0; g < kGroups; ++g) {
            ax[g] = load(&along.x[first + g * kWidth]);
            ay[g] = load(&along.y[first + g * kWidth]);
            az[g] = load(&along.z[first + g * kWidth]);
            // Point 0 is the first best for each lane, which is why the loop below starts at 1.
            bestDot[g] = p.x() * ax[g] + p.y() * ay[g] + p.z() * az[g];
            bestIndex[g] = IndexLanes{} + 0;
        }
        for (size_t i = 1; i < points.size(); ++i) {
            const btScalar px = points[i].x(), py = points[i].y(), pz = points[i].z();
            const IndexLanes index = IndexLanes{} + static_cast<int32_t>(i);
            for (size_t g = 0; g < kGroups; ++g) {
                const Lanes d = px * ax[g] + py * ay[g] + pz * az[g];
                // The strict comparison keeps the earlier point on a tie, so the choice does not
                // depend on anything but the input order. The result is a mask per lane, and the
                // two selections below pick lane by lane.
                const IndexLanes farther = d > bestDot[g];
                bestDot[g] = farther ? d : bestDot[g];
                bestIndex[g] = farther ? index : bestIndex[g];
            }
        }
        for (size_t g = 0; g < kGroups; ++g) {
            for (size_t k = 0; k < kWidth; ++k) {
                best[first + g * kWidth + k] = static_cast<uint32_t>(bestIndex[g][k]);
            }
        }
    }
    std::array<size_t, kMaxHullPoints> chosen{};
    size_t count = 0;
    // One point can win several directions. Winners 7, 7, 2, 9 shrink to 7, 2, 9 here and are
    // sorted to 2, 7, 9, the order they had in the input.
    for (uint32_t index : best) {
        if (std::find(chosen.begin(), chosen.begin() + static_cast<long>(count), index) ==
            chosen.begin() + static_cast<long>(count)) {
            chosen[count++] = index;
        }
    }
    std::sort(chosen.begin(), chosen.begin() + static_cast<long>(count));
    std::vector<btVector3> hull;
    hull.reserve(count);
    for (size_t i = 0; i < count; ++i) hull.push_back(points[chosen[i]]);
    return hull;
}

}  // namespace engine::detail
