#include "game/vehicle/CarDamageCharpDent.h"

#include <algorithm>
#include <cmath>

using engine::Vector3;

namespace {

// Squared lengths this short count as none: a corner's copies, or a triangle with no area.
constexpr float kNoLength = 1e-12f;

float LengthSquared(const Vector3& v) {
    return glm::dot(v, v);
}

}  // namespace

float DentFalloff(float distanceShare) {
    const float s = std::clamp(distanceShare, 0.0f, 1.0f);
    const float left = 1.0f - s * s;
    return left * left;
}

void DentableMesh::Prepare(const engine::Mesh& rest) {
    topology_ = engine::MeshTopology(rest);
    const std::vector<Vector3>& vertices = rest.vertices();
    const std::vector<uint32_t>& triangles = rest.triangles();
    const size_t triangleCount = triangles.size() / 3;
    restNormals_.resize(triangleCount);
    restEdges_.resize(triangleCount * 3);
    for (size_t t = 0; t < triangleCount; ++t) {
        const Vector3& a = vertices[triangles[3 * t]];
        const Vector3& b = vertices[triangles[3 * t + 1]];
        const Vector3& c = vertices[triangles[3 * t + 2]];
        restNormals_[t] = glm::cross(b - a, c - a);
        restEdges_[3 * t] = LengthSquared(b - a);
        restEdges_[3 * t + 1] = LengthSquared(c - b);
        restEdges_[3 * t + 2] = LengthSquared(a - c);
    }
    faces_ = restNormals_;
    plannedFaces_.resize(triangleCount);
    reach_ = engine::Bounds{};
    if (!vertices.empty()) {
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        reach_ = engine::Bounds::FromMinMax(lo, hi);
    }
    const size_t corners = topology_.cornerCount();
    firstVertex_.resize(corners);
    cornerRest_.resize(corners);
    for (uint32_t c = 0; c < corners; ++c) {
        firstVertex_[c] = topology_.VerticesAt(c).front();
        cornerRest_[c] = vertices[firstVertex_[c]];
    }
    cornerNow_ = cornerRest_;
    working_ = vertices;
    workingId_ = rest.id();
    workingVersion_ = rest.version();
    moved_.clear();
    moved_.reserve(corners);
    triangles_.reserve(triangleCount);
    triangleStamp_.assign(triangleCount, 0);
    vertexStamp_.assign(vertices.size(), 0);
    stamp_ = 0;
    normalsOf_ = 0;
}

bool DentableMesh::Fits(const engine::Mesh& mesh) const {
    return mesh.vertexCount() == topology_.vertexCount() &&
           mesh.triangleCount() == topology_.triangleCount();
}

bool DentableMesh::InReach(const Dent& dent) const {
    const Vector3 outside =
        glm::max(glm::abs(dent.point - reach_.center) - reach_.extents, Vector3(0.0f));
    return LengthSquared(outside) < dent.radius * dent.radius;
}

void DentableMesh::Resync(const engine::Mesh& mesh) {
    const std::vector<Vector3>& now = mesh.vertices();
    if (mesh.id() != workingId_ || mesh.version() != workingVersion_) {
        working_ = now;  // changed behind our back: start from what it is
        for (uint32_t c = 0; c < firstVertex_.size(); ++c) cornerNow_[c] = now[firstVertex_[c]];
        workingId_ = mesh.id();
        workingVersion_ = mesh.version();
        for (uint32_t t = 0; t < faces_.size(); ++t) {
            const uint32_t* corner = &mesh.triangles()[3 * t];
            faces_[t] =
                glm::cross(now[corner[1]] - now[corner[0]], now[corner[2]] - now[corner[0]]);
        }
    } else {
        for (uint32_t corner : moved_) {
            for (uint32_t v : topology_.VerticesAt(corner)) working_[v] = now[v];
            cornerNow_[corner] = now[firstVertex_[corner]];
        }
    }
    moved_.clear();
    if (++stamp_ == 0) {
        std::fill(triangleStamp_.begin(), triangleStamp_.end(), 0u);
        std::fill(vertexStamp_.begin(), vertexStamp_.end(), 0u);
        stamp_ = 1;
    }
    triangles_.clear();
    facesPlanned_ = false;
}

bool DentableMesh::Plan(const engine::Mesh& mesh, const std::vector<Vector3>& rest,
                        const Dent& dent) {
    if (!Fits(mesh) || rest.size() != mesh.vertexCount()) return false;
    Resync(mesh);
    if (!(dent.radius > 0.0f) || !InReach(dent)) return false;
    // Each corner in reach: the push by the falloff, no farther from rest than the larger of
    // where it is and the bowl maxDeform × falloff, and never below the floor.
    const float radiusSquared = dent.radius * dent.radius;
    const auto corners = static_cast<uint32_t>(cornerNow_.size());
    for (uint32_t corner = 0; corner < corners; ++corner) {
        const float distanceSquared = LengthSquared(cornerNow_[corner] - dent.point);
        if (!(distanceSquared < radiusSquared)) continue;
        const float left = 1.0f - distanceSquared / radiusSquared;
        const float weight = left * left;
        const Vector3 was = cornerNow_[corner] - cornerRest_[corner];
        const float reach = std::max(std::sqrt(LengthSquared(was)), dent.maxDeform * weight);
        Vector3 next = was + dent.push * weight;
        const float length = std::sqrt(LengthSquared(next));
        if (length > reach) next *= reach / length;
        if (cornerRest_[corner].y + next.y < dent.floor) {
            next.y = dent.floor - cornerRest_[corner].y;
        }
        if (next == was) continue;
        moved_.push_back(corner);
        cornerNow_[corner] = cornerRest_[corner] + next;
        for (uint32_t v : topology_.VerticesAt(corner)) working_[v] = rest[v] + next;
    }
    return !moved_.empty();
}

const Vector3& DentableMesh::PlanFace(const std::vector<uint32_t>& triangles, uint32_t t) {
    const Vector3& a = working_[triangles[3 * t]];
    plannedFaces_[t] =
        glm::cross(working_[triangles[3 * t + 1]] - a, working_[triangles[3 * t + 2]] - a);
    return plannedFaces_[t];
}

bool DentableMesh::Holds(uint32_t t, const std::vector<uint32_t>& triangles) const {
    const Vector3& was = restNormals_[t];
    if (LengthSquared(was) > kNoLength && !(glm::dot(plannedFaces_[t], was) > 0.0f)) {
        return false;  // folded over
    }
    const Vector3& a = working_[triangles[3 * t]];
    const Vector3& b = working_[triangles[3 * t + 1]];
    const Vector3& c = working_[triangles[3 * t + 2]];
    const float edges[3] = {LengthSquared(b - a), LengthSquared(c - b), LengthSquared(a - c)};
    for (size_t k = 0; k < 3; ++k) {
        const float restEdge = restEdges_[3 * t + k];
        if (edges[k] > kMostStretch * kMostStretch * restEdge + kNoLength) return false;
        if (edges[k] < kLeastStretch * kLeastStretch * restEdge - kNoLength) return false;
    }
    return true;
}

bool DentableMesh::PlanHolds(const engine::Mesh& mesh) {
    const std::vector<uint32_t>& triangles = mesh.triangles();
    for (uint32_t corner : moved_) {
        for (uint32_t t : topology_.TrianglesAt(corner)) {
            if (triangleStamp_[t] == stamp_) continue;
            triangleStamp_[t] = stamp_;
            triangles_.push_back(t);
            PlanFace(triangles, t);
            if (!Holds(t, triangles)) return false;
        }
    }
    facesPlanned_ = true;
    return true;
}

void DentableMesh::Commit(engine::Mesh& mesh) {
    if (moved_.empty() || !Fits(mesh)) return;
    const std::vector<uint32_t>& triangles = mesh.triangles();
    if (!facesPlanned_) {
        for (uint32_t corner : moved_) {
            for (uint32_t t : topology_.TrianglesAt(corner)) {
                if (triangleStamp_[t] == stamp_) continue;
                triangleStamp_[t] = stamp_;
                triangles_.push_back(t);
                PlanFace(triangles, t);
            }
        }
    }
    std::vector<Vector3>& vertices = mesh.MutableVertices();
    for (uint32_t corner : moved_) {
        for (uint32_t v : topology_.VerticesAt(corner)) vertices[v] = working_[v];
    }
    // Normals: all of them the first time (a mesh may come with normals of its own making),
    // then only those of the vertices around the dent.
    for (uint32_t t : triangles_) faces_[t] = plannedFaces_[t];
    if (!mesh.hasNormals() || mesh.id() != normalsOf_) {
        mesh.RecalculateNormals();
        normalsOf_ = mesh.id();
    } else {
        std::vector<Vector3>& normals = mesh.MutableNormals();
        for (uint32_t t : triangles_) {
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t v = triangles[3 * t + k];
                if (vertexStamp_[v] == stamp_) continue;
                vertexStamp_[v] = stamp_;
                normals[v] = topology_.NormalOf(v, faces_);
            }
        }
    }
    mesh.RecalculateBounds();
    reach_ = mesh.bounds();
    moved_.clear();
    triangles_.clear();
    workingId_ = mesh.id();
    workingVersion_ = mesh.version();
}
