/*
 * Gathers loose faces in two parallel arrays, three vertices and three colours to a triangle, and
 * turns them into an engine mesh on request. The shape methods place their corners with a matrix
 * and reduce to Quad or Triangle, so winding and the dropping of degenerate faces are settled in
 * Triangle alone. Append copies faces that have already been through it. Build leaves the batch as
 * it was, so gathering can go on afterwards.
 */
#include "game/content/tracks/GeometryBatch.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Mesh.h"

using engine::Color;
using engine::Matrix4;
using engine::Vector3;

namespace {

constexpr float kTwoPi = 6.28318531f;

Vector3 Moved(const Matrix4& m, Vector3 p) {
    return Vector3(m * glm::vec4(p, 1.0f));
}

}  // namespace

void GeometryBatch::Triangle(Vector3 a, Vector3 b, Vector3 c, Color color, Vector3 facing) {
    const Vector3 normal = glm::cross(b - a, c - a);
    // The squared length is four times the squared area. Dropping slivers here also keeps Build
    // from normalizing a zero vector.
    if (glm::dot(normal, normal) < 1e-12f) return;  // degenerate: nothing to draw or hit
    // Only the sign counts, so `facing` need not be unit length. With a (0,0,0), b (1,0,0), c
    // (0,0,1) the normal is (0,-1,0); facing kUp gives -1, and swapping b and c turns it upward.
    if (glm::dot(normal, facing) < 0.0f) std::swap(b, c);
    vertices_.insert(vertices_.end(), {a, b, c});
    colors_.insert(colors_.end(), {color, color, color});
}

// Split along the diagonal a-c, each half wound on its own. If two neighbouring corners coincide,
// one half is dropped and the other still stands.
void GeometryBatch::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color, Vector3 facing) {
    Triangle(a, b, c, color, facing);
    Triangle(a, c, d, color, facing);
}

void GeometryBatch::Box(const Matrix4& place, Vector3 size, Color color) {
    const Vector3 h = size * 0.5f;
    Vector3 corner[8];
    // Bits 0, 1 and 2 of the index pick the +x, +y and +z side: corner 5 is (+x, -y, +z).
    for (int i = 0; i < 8; ++i) {
        corner[i] =
            Moved(place, {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    }
    const Vector3 centre = Moved(place, Vector3(0.0f));
    // Each face by its four corners in order round it.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        // Both points have been through `place`, so their difference points out of the box however
        // it is turned.
        const Vector3 mid = (corner[f[0]] + corner[f[1]] + corner[f[2]] + corner[f[3]]) * 0.25f;
        Quad(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]], color, mid - centre);
    }
}

void GeometryBatch::Block(Vector3 foot, Vector3 size, float yawDegrees, Color color) {
    Box(PlaceAt(foot + Vector3(0.0f, size.y * 0.5f, 0.0f), yawDegrees), size, color);
}

void GeometryBatch::Frustum(const Matrix4& place, float bottom, float top, float height, int sides,
                            Color color) {
    sides = std::max(sides, 3);
    const Vector3 base = Moved(place, Vector3(0.0f));
    const Vector3 apex = Moved(place, Vector3(0.0f, height, 0.0f));
    const Vector3 up = apex - base;
    const Vector3 middle = (base + apex) * 0.5f;
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vector3 b0 = Moved(place, {bottom * std::cos(a0), 0.0f, bottom * std::sin(a0)});
        const Vector3 b1 = Moved(place, {bottom * std::cos(a1), 0.0f, bottom * std::sin(a1)});
        const Vector3 t0 = Moved(place, {top * std::cos(a0), height, top * std::sin(a0)});
        const Vector3 t1 = Moved(place, {top * std::cos(a1), height, top * std::sin(a1)});
        // The face's mean lies level with `middle`, so this points straight out from the axis. For
        // a cone t0 and t1 both fall on the apex and it still holds.
        const Vector3 out = (b0 + b1 + t0 + t1) * 0.25f - middle;
        if (top > 0.0f) {
            Quad(b0, b1, t1, t0, color, out);
            Triangle(apex, t0, t1, color, up);
        } else {
            Triangle(b0, b1, apex, color, out);
        }
        Triangle(base, b0, b1, color, -up);
    }
}

void GeometryBatch::Add(const engine::Mesh& mesh, const Matrix4& place, Color color) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    // An incomplete triple at the end of the index list is ignored.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 a = Moved(place, v[t[i]]), b = Moved(place, v[t[i + 1]]);
        const Vector3 c = Moved(place, v[t[i + 2]]);
        // The mesh's own winding is kept (a mirroring matrix turns it over).
        Vector3 facing = glm::cross(b - a, c - a);
        // Mirroring reverses the cross product of the moved corners; negating it restores the true
        // outer side, and Triangle then swaps the winding.
        if (glm::determinant(Matrix4(place)) < 0.0f) facing = -facing;
        Triangle(a, b, c, color, facing);
    }
}

// `other` must be a different batch, as a vector cannot insert a range of its own elements.
void GeometryBatch::Append(const GeometryBatch& other) {
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    colors_.insert(colors_.end(), other.colors_.begin(), other.colors_.end());
}

// Crowded vertices don't pull this as they would an average: x values 0, 0 and 10 give 5.
Vector3 GeometryBatch::Centre() const {
    if (vertices_.empty()) return Vector3(0.0f);
    Vector3 lo = vertices_.front(), hi = vertices_.front();
    for (const Vector3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return (lo + hi) * 0.5f;
}

std::shared_ptr<engine::Mesh> GeometryBatch::Build(std::string name) const {
    auto mesh = std::make_shared<engine::Mesh>(std::move(name));
    std::vector<Vector3> normals;
    normals.reserve(vertices_.size());
    for (size_t i = 0; i + 2 < vertices_.size(); i += 3) {
        const Vector3 n = glm::normalize(
            glm::cross(vertices_[i + 1] - vertices_[i], vertices_[i + 2] - vertices_[i]));
        normals.insert(normals.end(), {n, n, n});
    }
    std::vector<uint32_t> triangles(vertices_.size());
    // Vertices are not shared between faces, which keeps the normals flat, so the indices simply
    // count up.
    for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = static_cast<uint32_t>(i);
    mesh->SetVertices(vertices_);
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(colors_);
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

Matrix4 PlaceAt(Vector3 position, float yawDegrees) {
    Matrix4 m = glm::translate(Matrix4(1.0f), position);
    // The turn applies before the translation, so things spin about their own origin; a yaw of 90
    // carries +Z to +X.
    return glm::rotate(m, glm::radians(yawDegrees), Vector3(0.0f, 1.0f, 0.0f));
}

Matrix4 PlaceFacing(Vector3 position, Vector3 heading) {
    heading.y = 0.0f;
    // A vertical or zero heading has no horizontal direction to normalize, so it falls back to no
    // turn.
    if (glm::dot(heading, heading) < 1e-8f) return PlaceAt(position);
    heading = glm::normalize(heading);
    // Columns: right, up, forward (+Z along the heading), origin.
    const Vector3 up(0.0f, 1.0f, 0.0f);
    // This order keeps the axes right-handed, so the matrix never mirrors: heading +Z gives right
    // = +X, the identity rotation.
    const Vector3 right = glm::cross(up, heading);
    Matrix4 m(1.0f);
    m[0] = glm::vec4(right, 0.0f);
    m[1] = glm::vec4(up, 0.0f);
    m[2] = glm::vec4(heading, 0.0f);
    m[3] = glm::vec4(position, 1.0f);
    return m;
}
