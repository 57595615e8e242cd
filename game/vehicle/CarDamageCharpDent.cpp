/*
 * Turns a hit into a smooth dent in three steps: Plan moves the nearby corners in a working copy,
 * PlanHolds tests the triangles around them, and Commit writes the result to the mesh. DentShape
 * supplies the undamaged edge lengths, facings and corner positions they measure against, and the
 * grid that finds corners near a point. The steps share moved_, triangles_ and the stamps, so Plan
 * has to come first. A plan that is not committed stays in the working copy until the next Plan
 * takes it out.
 */
#include "game/vehicle/CarDamageCharpDent.h"

#include <algorithm>
#include <cmath>
#include <utility>

using engine::Vector3;

namespace {

// Squared lengths this short count as none: a corner's copies, or a triangle with no area.
constexpr float kNoLength = 1e-12f;

float LengthSquared(const Vector3& v) {
    return glm::dot(v, v);
}

}  // namespace

// Computes (1 - s²)², so halfway to the radius the share is 0.75² = 0.5625, and anything past the
// radius clamps to none. Plan works the same curve out from squared distances, so a change to one
// belongs in both.
float DentFalloff(float distanceShare) {
    const float s = std::clamp(distanceShare, 0.0f, 1.0f);
    const float left = 1.0f - s * s;
    return left * left;
}

DentShape::DentShape(const engine::Mesh& rest) : topology(rest) {
    const std::vector<Vector3>& vertices = rest.vertices();
    const std::vector<uint32_t>& indices = rest.triangles();
    triangles.resize(indices.size() / 3);
    for (size_t t = 0; t < triangles.size(); ++t) {
        const Vector3& a = vertices[indices[3 * t]];
        const Vector3& b = vertices[indices[3 * t + 1]];
        const Vector3& c = vertices[indices[3 * t + 2]];
        Triangle& triangle = triangles[t];
        triangle.face = glm::cross(b - a, c - a);
        // A triangle without area has no direction to compare with, so PlanTriangle skips the fold
        // test for it.
        triangle.facing = LengthSquared(triangle.face) > kNoLength;
        const float edges[3] = {LengthSquared(b - a), LengthSquared(c - b), LengthSquared(a - c)};
        for (int k = 0; k < 3; ++k) {
            // Limits are kept squared to spare roots later: an edge of length 2 may end up between
            // 0.5 and 5, stored as 0.25 and 25. The tiny slack lets an edge of no length stay at
            // none.
            triangle.least[k] = kLeastStretch * kLeastStretch * edges[k] - kNoLength;
            triangle.most[k] = kMostStretch * kMostStretch * edges[k] + kNoLength;
        }
    }
    if (!vertices.empty()) {
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds = engine::Bounds::FromMinMax(lo, hi);
    }
    const size_t corners = topology.cornerCount();
    firstVertex.resize(corners);
    cornerRest.resize(corners);
    for (uint32_t c = 0; c < corners; ++c) {
        // One vertex stands for the whole corner. Resync reads the same one, so offsets from rest
        // compare like with like.
        firstVertex[c] = topology.VerticesAt(c).front();
        cornerRest[c] = vertices[firstVertex[c]];
    }
    BuildGrid();
}

void DentShape::BuildGrid() {
    // Cells of a quarter of a dent's usual reach, no more than kMostCells along a side.
    constexpr float kCell = 0.25f;
    constexpr int kMostCells = 64;
    const Vector3 size = bounds.size();
    grid.origin = bounds.min();
    // A side 32 long raises the cell to 32 / 64 = 0.5. The size below then comes to 65 and is
    // clamped to 64, and cellOf puts a corner on the far face into the last cell.
    grid.cell = std::max({kCell, size.x / kMostCells, size.y / kMostCells, size.z / kMostCells});
    for (int a = 0; a < 3; ++a) {
        grid.size[a] = std::clamp(static_cast<int>(size[a] / grid.cell) + 1, 1, kMostCells);
    }
    const auto cellOf = [this](const Vector3& p) {
        size_t index = 0;
        // Runs from z down to x, so x varies fastest. ForEachNear depends on this order: it reads
        // a row of neighbouring x cells as one unbroken range.
        for (int a = 3; a-- > 0;) {
            const int i = std::clamp(static_cast<int>((p[a] - grid.origin[a]) / grid.cell), 0,
                                     grid.size[a] - 1);
            index = index * static_cast<size_t>(grid.size[a]) + static_cast<size_t>(i);
        }
        return index;
    };
    const size_t cells = static_cast<size_t>(grid.size[0]) * grid.size[1] * grid.size[2];
    grid.start.assign(cells + 1, 0);
    // A counting sort. Counts go in one place up, so the running sum leaves each cell's first slot
    // at its own index and its end at the next: counts 2, 0, 3 give starts 0, 2, 2, 5.
    for (const Vector3& p : cornerRest) ++grid.start[cellOf(p) + 1];
    for (size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
    grid.corners.resize(cornerRest.size());
    // A copy of the starts that advances as cells fill, leaving grid.start intact for lookups.
    std::vector<uint32_t> next(grid.start.begin(), grid.start.end() - 1);
    for (uint32_t c = 0; c < cornerRest.size(); ++c)
        grid.corners[next[cellOf(cornerRest[c])]++] = c;
}

std::shared_ptr<const DentShape> DentShape::Of(const std::shared_ptr<const engine::Mesh>& rest) {
    // Kept while the mesh lives (a model's meshes live for the run), for as long as it keeps
    // its version: a mesh changed since is another shape.
    struct Known {
        std::weak_ptr<const engine::Mesh> mesh;
        uint64_t version;
        std::shared_ptr<const DentShape> shape;
    };
    static std::vector<Known> known;
    if (!rest) return nullptr;
    for (const Known& entry : known) {
        // An expired entry locks to null and rest is not null here, so a new mesh at a reused
        // address cannot pick up a dead mesh's shape.
        if (entry.version == rest->version() && entry.mesh.lock() == rest) return entry.shape;
    }
    // Dead entries are dropped only when a new shape has to be built. Cars still holding such a
    // shape keep it alive through their own pointer.
    std::erase_if(known, [](const Known& entry) { return entry.mesh.expired(); });
    auto shape = std::make_shared<const DentShape>(*rest);
    known.push_back({rest, rest->version(), shape});
    return shape;
}

// A null shape is accepted: Fits then answers false, and Plan and Commit do nothing.
void DentableMesh::Prepare(std::shared_ptr<const DentShape> shape, bool drawn) {
    shape_ = std::move(shape);
    drawn_ = drawn;
    reach_ = shape_ ? shape_->bounds : engine::Bounds{};
    working_.clear();  // made at the first dent
    moved_.clear();
    triangles_.clear();
    workingId_ = workingVersion_ = normalsOf_ = 0;
}

bool DentableMesh::Fits(const engine::Mesh& mesh) const {
    return shape_ && mesh.vertexCount() == shape_->topology.vertexCount() &&
           mesh.triangleCount() == shape_->topology.triangleCount();
}

// Takes the gap between the point and the box on each axis, zero where the point lies within it.
// With extents of 1 about the origin, a point at x = 3 is 2 away, so a radius of 1 misses.
bool DentableMesh::InReach(const Dent& dent) const {
    const Vector3 outside =
        glm::max(glm::abs(dent.point - reach_.center) - reach_.extents, Vector3(0.0f));
    return LengthSquared(outside) < dent.radius * dent.radius;
}

void DentableMesh::Resync(const engine::Mesh& mesh) {
    const engine::MeshTopology& topology = shape_->topology;
    const std::vector<Vector3>& now = mesh.vertices();
    // Any difference in size, identity or version means working_ no longer mirrors the mesh, so
    // everything derived from it is rebuilt.
    if (working_.size() != now.size() || mesh.id() != workingId_ ||
        mesh.version() != workingVersion_) {
        // The first dent, or the mesh changed behind our back: start from what it is.
        working_ = now;
        if (!now.empty()) {
            Vector3 lo = now[0], hi = now[0];
            for (const Vector3& v : now) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
            reach_ = engine::Bounds::FromMinMax(lo, hi);
        }
        cornerNow_.resize(shape_->firstVertex.size());
        farthestSquared_ = 0.0f;
        for (size_t c = 0; c < cornerNow_.size(); ++c) {
            cornerNow_[c] = now[shape_->firstVertex[c]];
            farthestSquared_ =
                std::max(farthestSquared_, LengthSquared(cornerNow_[c] - shape_->cornerRest[c]));
        }
        const std::vector<uint32_t>& triangles = mesh.triangles();
        faces_.resize(triangles.size() / 3);
        // Face normals serve only the vertex normals, so an undrawn mesh skips them.
        for (size_t t = 0; drawn_ && t < faces_.size(); ++t) {
            const uint32_t* corner = &triangles[3 * t];
            faces_[t] =
                glm::cross(now[corner[1]] - now[corner[0]], now[corner[2]] - now[corner[0]]);
        }
        plannedFaces_.resize(faces_.size());
        triangleStamp_.assign(faces_.size(), 0);
        vertexStamp_.assign(now.size(), 0);
        // A plan lists a corner or a triangle at most once, so these sizes are enough for later
        // plans.
        moved_.reserve(cornerNow_.size());
        triangles_.reserve(faces_.size());
        stamp_ = 0;
        workingId_ = mesh.id();
        workingVersion_ = mesh.version();
    } else {
        // The mesh is unchanged, so only the corners of the abandoned plan are put back.
        // farthestSquared_ may stay larger than needed, which merely widens the next search.
        for (uint32_t corner : moved_) {
            for (uint32_t v : topology.VerticesAt(corner)) working_[v] = now[v];
            cornerNow_[corner] = now[shape_->firstVertex[corner]];
        }
    }
    moved_.clear();
    // A new stamp unmarks everything at once. When the counter wraps to 0, old marks could match
    // again, so they are cleared and counting restarts at 1.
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
    // Comes before the reach test, so that even a miss drops the previous plan and the test sees
    // current bounds.
    Resync(mesh);
    if (!(dent.radius > 0.0f) || !InReach(dent)) return false;
    // Each corner in reach: the push by the falloff, no farther from rest than the larger of
    // where it is and the bowl maxDeform × falloff, and never below the floor.
    const float radiusSquared = dent.radius * dent.radius;
    const std::vector<Vector3>& cornerRest = shape_->cornerRest;
    // A corner in reach now rests no farther than the farthest beyond the radius (and a little
    // more for rounding). Squares are kept: the root of the largest is the largest root.
    const float lookFor = (dent.radius + std::sqrt(farthestSquared_)) * 1.001f + 1e-4f;
    float farthestSquared = farthestSquared_;
    shape_->grid.ForEachNear(dent.point, lookFor, [&](uint32_t corner) {
        const float distanceSquared = LengthSquared(cornerNow_[corner] - dent.point);
        if (!(distanceSquared < radiusSquared)) return;
        const float left = 1.0f - distanceSquared / radiusSquared;
        const float weight = left * left;
        const Vector3 was = cornerNow_[corner] - cornerRest[corner];
        // With radius 1, maxDeform 0.5 and a corner 0.5 away, the weight is 0.5625 and the bowl
        // 0.28125 deep, so a push of length 1 is cut from 0.5625 to 0.28125. A corner already 0.4
        // out may stay that far out.
        const float reach = std::max(std::sqrt(LengthSquared(was)), dent.maxDeform * weight);
        Vector3 next = was + dent.push * weight;
        const float length = std::sqrt(LengthSquared(next));
        if (length > reach) next *= reach / length;
        // With rest height 0.3 and floor 0.1, an offset of -0.4 becomes -0.2.
        if (cornerRest[corner].y + next.y < dent.floor) next.y = dent.floor - cornerRest[corner].y;
        if (next == was) return;
        farthestSquared = std::max(farthestSquared, LengthSquared(next));
        moved_.push_back(corner);
        cornerNow_[corner] = cornerRest[corner] + next;
        // The copies share one offset, each added to its own rest position, which keeps seams
        // shut.
        for (uint32_t v : shape_->topology.VerticesAt(corner)) working_[v] = rest[v] + next;
    });
    farthestSquared_ = farthestSquared;
    return !moved_.empty();
}

bool DentableMesh::PlanTriangle(const std::vector<uint32_t>& triangles, uint32_t t, bool check) {
    const uint32_t* corner = &triangles[3 * t];
    const Vector3& a = working_[corner[0]];
    const Vector3& b = working_[corner[1]];
    const Vector3& c = working_[corner[2]];
    const Vector3 ab = b - a, ac = c - a;
    // Stored before any test, so the face is ready for Commit even when the triangle fails.
    plannedFaces_[t] = glm::cross(ab, ac);
    if (!check) return true;
    const DentShape::Triangle& rest = shape_->triangles[t];
    // A dot product above zero means the face has turned less than a quarter turn from its
    // undamaged direction.
    if (rest.facing && !(glm::dot(plannedFaces_[t], rest.face) > 0.0f)) return false;  // folded
    // Same edge order as in DentShape's constructor; ac serves for ca because squared length
    // ignores direction.
    const float edges[3] = {LengthSquared(ab), LengthSquared(c - b), LengthSquared(ac)};
    for (int k = 0; k < 3; ++k) {
        if (edges[k] > rest.most[k] || edges[k] < rest.least[k]) return false;
    }
    return true;
}

bool DentableMesh::PlanHolds(const engine::Mesh& mesh) {
    const std::vector<uint32_t>& triangles = mesh.triangles();
    for (uint32_t corner : moved_) {
        for (uint32_t t : shape_->topology.TrianglesAt(corner)) {
            if (triangleStamp_[t] == stamp_) continue;
            triangleStamp_[t] = stamp_;
            triangles_.push_back(t);
            if (!PlanTriangle(triangles, t, true)) return false;
        }
    }
    // Set only after a full pass. If the check stopped early or was never run, Commit plans the
    // triangles not yet stamped.
    facesPlanned_ = true;
    return true;
}

void DentableMesh::Commit(engine::Mesh& mesh) {
    if (moved_.empty() || !Fits(mesh)) return;
    const std::vector<uint32_t>& triangles = mesh.triangles();
    if (drawn_ && !facesPlanned_) {
        for (uint32_t corner : moved_) {
            for (uint32_t t : shape_->topology.TrianglesAt(corner)) {
                if (triangleStamp_[t] == stamp_) continue;
                triangleStamp_[t] = stamp_;
                triangles_.push_back(t);
                PlanTriangle(triangles, t, false);
            }
        }
    }
    std::vector<Vector3>& vertices = mesh.MutableVertices();
    for (uint32_t corner : moved_) {
        for (uint32_t v : shape_->topology.VerticesAt(corner)) vertices[v] = working_[v];
    }
    // Normals: all of them the first time (a mesh may come with normals of its own making),
    // then only those of the vertices around the dent.
    for (uint32_t t : triangles_) faces_[t] = plannedFaces_[t];
    if (!drawn_) {
        // Nothing draws it, so nothing reads its normals.
    } else if (!mesh.hasNormals() || mesh.id() != normalsOf_) {
        mesh.RecalculateNormals();
        normalsOf_ = mesh.id();
    } else {
        std::vector<Vector3>& normals = mesh.MutableNormals();
        for (uint32_t t : triangles_) {
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t v = triangles[3 * t + k];
                // Unmoved vertices of these triangles need new normals too, because a face beside
                // them has turned. The stamp spares a vertex shared by several triangles the
                // repeated work.
                if (vertexStamp_[v] == stamp_) continue;
                vertexStamp_[v] = stamp_;
                normals[v] = shape_->topology.NormalOf(v, faces_);
            }
        }
    }
    mesh.RecalculateBounds();
    // Later reach tests must use the dented outline, which may extend past the undamaged one.
    reach_ = mesh.bounds();
    moved_.clear();
    triangles_.clear();
    // Read after the edits above, so the next Resync recognises this state and skips the rebuild.
    // When the dent went into a copy, later plans on that copy carry on from here.
    workingId_ = mesh.id();
    workingVersion_ = mesh.version();
}
