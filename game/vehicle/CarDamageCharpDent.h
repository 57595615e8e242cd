#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/core/MeshTopology.h"

// One hit on one mesh, in that mesh's frame.
struct Dent {
    engine::Vector3 point{0.0f};  // where it struck
    engine::Vector3 push{0.0f};   // how far the struck spot itself moves: impact and jitter
    float radius = 1.0f;          // no farther than this from the point anything moves
    float maxDeform = 0.5f;       // no vertex farther than this from its rest position
    float floor = -std::numeric_limits<float>::infinity();  // nor lower than this
};

// Share of a dent's push that a vertex takes at this share of the radius from the point:
// all of it at the point, fading smoothly to none at the radius, so that neighbours move
// almost alike and the dent's rim meets the untouched body without a step or a crease.
float DentFalloff(float distanceShare);

// The undamaged shape of a mesh as dents need it: which vertices share a place (a corner),
// and what each triangle may become. Worked out once per mesh and shared by every car that
// dents a copy of it.
struct DentShape {
    static constexpr float kLeastStretch = 0.25f;
    static constexpr float kMostStretch = 2.5f;

    struct Triangle {
        engine::Vector3 face;     // area-weighted normal
        bool facing;              // has an area, so a way to face
        float least[3], most[3];  // squared lengths allowed to its edges ab, bc and ca
    };

    // The corners by where they rest, in cubic cells: a dent looks only at those near it.
    struct Grid {
        engine::Vector3 origin{0.0f};
        float cell = 1.0f;
        int size[3] = {1, 1, 1};
        std::vector<uint32_t> start, corners;  // per cell, its corners

        // Calls visit(corner) for every corner resting within `reach` of the point (and some
        // more a little farther), once each.
        template <class Visit>
        void ForEachNear(const engine::Vector3& point, float reach, const Visit& visit) const;
    };

    engine::MeshTopology topology;
    std::vector<uint32_t> firstVertex;        // per corner
    std::vector<engine::Vector3> cornerRest;  // per corner, where its first vertex rests
    std::vector<Triangle> triangles;
    engine::Bounds bounds;
    Grid grid;

    explicit DentShape(const engine::Mesh& rest);
    // The shape of this mesh, worked out the first time a car asks for it.
    static std::shared_ptr<const DentShape> Of(const std::shared_ptr<const engine::Mesh>& rest);

  private:
    void BuildGrid();
};

template <class Visit>
void DentShape::Grid::ForEachNear(const engine::Vector3& point, float reach,
                                  const Visit& visit) const {
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const float from = (point[a] - reach - origin[a]) / cell;
        const float to = (point[a] + reach - origin[a]) / cell;
        if (!(to >= 0.0f) || !(from < static_cast<float>(size[a]))) return;
        lo[a] = from > 0.0f ? static_cast<int>(from) : 0;
        hi[a] = std::min(static_cast<int>(to), size[a] - 1);
    }
    for (int z = lo[2]; z <= hi[2]; ++z) {
        for (int y = lo[1]; y <= hi[1]; ++y) {
            const size_t row = (static_cast<size_t>(z) * size[1] + y) * size[0];
            const uint32_t first = start[row + lo[0]], last = start[row + hi[0] + 1];
            for (uint32_t i = first; i < last; ++i) visit(corners[i]);
        }
    }
}

// A mesh that a car dents. Vertices that share a place (copies for creases and texture seams)
// move as one corner, so seams stay shut. A dent pushes the corners near its point by the
// falloff; piled-up dents deepen a spot only to maxDeform times the falloff there (a hit takes
// a corner no farther from rest than the larger of where it is and that bowl), so they widen
// into a smooth bowl rather than a cliff at the rim. A dent is planned first and checked: it
// holds when no triangle around it folds over and no edge is stretched or squashed beyond
// DentShape's kLeastStretch..kMostStretch of its undamaged length. Its working copy of the
// vertices and its scratch are made at the first dent; after that, planning and moving
// allocate nothing.
class DentableMesh {
  public:
    // For a mesh of this undamaged shape. A mesh nobody draws (a collision hull) keeps no
    // normals: its dents move vertices only.
    void Prepare(std::shared_ptr<const DentShape> shape, bool drawn = true);
    // Whether this mesh's triangles and vertex count are those of the shape.
    bool Fits(const engine::Mesh& mesh) const;

    // Works out where the dent takes each corner in reach (rest: the undamaged vertices),
    // without touching the mesh; false when nothing would move.
    bool Plan(const engine::Mesh& mesh, const std::vector<engine::Vector3>& rest, const Dent& dent);
    // Whether the planned dent holds.
    bool PlanHolds(const engine::Mesh& mesh);
    // Moves the planned corners, then refreshes the mesh's normals where it changed (drawn
    // meshes) and its bounds. The mesh is the one planned on, or a copy of it.
    void Commit(engine::Mesh& mesh);

  private:
    bool InReach(const Dent& dent) const;
    // Drops a plan that was not committed, and takes up changes made to the mesh meanwhile.
    void Resync(const engine::Mesh& mesh);
    // Works out the planned face normal of triangle t, kept for the commit; with `check`,
    // whether the triangle is still unfolded and its edges within the stretch allowed.
    bool PlanTriangle(const std::vector<uint32_t>& triangles, uint32_t t, bool check);

    std::shared_ptr<const DentShape> shape_;
    bool drawn_ = true;
    engine::Bounds reach_;                // the mesh's bounds after the last dent
    std::vector<engine::Vector3> faces_;  // the mesh's face normals, as it stands

    // The mesh's vertices with the plan in them, and which mesh state they started from.
    std::vector<engine::Vector3> working_;
    std::vector<engine::Vector3> cornerNow_;  // per corner, as working_ has its first vertex
    float farthestSquared_ = 0.0f;  // no corner of working_ is farther than its root from rest
    uint64_t workingId_ = 0, workingVersion_ = 0;

    std::vector<uint32_t> moved_;                // the planned corners
    std::vector<engine::Vector3> plannedFaces_;  // per triangle, where planned
    std::vector<uint32_t> triangleStamp_, vertexStamp_;
    std::vector<uint32_t> triangles_;  // around the plan
    uint32_t stamp_ = 0;               // this plan's, in the stamps
    bool facesPlanned_ = false;        // every triangle around the plan
    uint64_t normalsOf_ = 0;           // the mesh whose normals were all made from faces_
};
