// DentableMesh against the dent written out plainly: every corner and every triangle looked at,
// all normals made again. The quick version must give the same vertices, normals and bounds,
// bit for bit, whatever it skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/MeshBuilders.h"
#include "game/vehicle/CarDamageCharp.h"
#include "game/vehicle/CarDamageCharpDent.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;

namespace {

bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
}

bool SameBits(const Bounds& a, const Bounds& b) {
    return std::memcmp(&a, &b, sizeof(Bounds)) == 0;
}

std::shared_ptr<Mesh> CopyOf(const Mesh& mesh) {
    auto copy = std::make_shared<Mesh>(mesh.name);
    copy->SetVertices(mesh.vertices());
    copy->SetTriangles(mesh.triangles());
    copy->RecalculateNormals();
    copy->RecalculateBounds();
    return copy;
}

// The dent as its rules read, over the whole mesh.
class PlainDent {
  public:
    PlainDent(const DentShape& shape, const std::vector<Vector3>& rest)
        : shape_(shape), rest_(rest) {}

    // Whether the planned dent holds; the plan is in planned_ either way. False, with nothing
    // planned, when no corner would move.
    bool Plan(const Mesh& mesh, const Dent& dent, bool& moved) {
        const std::vector<Vector3>& now = mesh.vertices();
        planned_ = now;
        std::vector<bool> movedVertex(now.size(), false);
        moved = false;
        const float radiusSquared = dent.radius * dent.radius;
        for (uint32_t corner = 0; corner < shape_.firstVertex.size(); ++corner) {
            const Vector3 at = now[shape_.firstVertex[corner]];
            const Vector3 restAt = shape_.cornerRest[corner];
            const Vector3 off = at - dent.point;
            const float distanceSquared = glm::dot(off, off);
            if (!(distanceSquared < radiusSquared)) continue;
            const float left = 1.0f - distanceSquared / radiusSquared;
            const float weight = left * left;
            const Vector3 was = at - restAt;
            const float reach = std::max(std::sqrt(glm::dot(was, was)), dent.maxDeform * weight);
            Vector3 next = was + dent.push * weight;
            const float length = std::sqrt(glm::dot(next, next));
            if (length > reach) next *= reach / length;
            if (restAt.y + next.y < dent.floor) next.y = dent.floor - restAt.y;
            if (next == was) continue;
            moved = true;
            for (uint32_t v : shape_.topology.VerticesAt(corner)) {
                planned_[v] = rest_[v] + next;
                movedVertex[v] = true;
            }
        }
        if (!moved) return false;
        const std::vector<uint32_t>& triangles = mesh.triangles();
        for (size_t t = 0; t < triangles.size() / 3; ++t) {
            const uint32_t* v = &triangles[3 * t];
            if (!movedVertex[v[0]] && !movedVertex[v[1]] && !movedVertex[v[2]]) continue;
            const Vector3 a = planned_[v[0]], b = planned_[v[1]], c = planned_[v[2]];
            const Vector3 restA = rest_[v[0]], restB = rest_[v[1]], restC = rest_[v[2]];
            const Vector3 restFace = glm::cross(restB - restA, restC - restA);
            const Vector3 face = glm::cross(b - a, c - a);
            if (glm::dot(restFace, restFace) > 1e-12f && !(glm::dot(face, restFace) > 0.0f))
                return false;
            const Vector3 edges[3] = {b - a, c - b, a - c};
            const Vector3 restEdges[3] = {restB - restA, restC - restB, restA - restC};
            for (int k = 0; k < 3; ++k) {
                const float length = glm::dot(edges[k], edges[k]);
                const float restLength = glm::dot(restEdges[k], restEdges[k]);
                if (length >
                        DentShape::kMostStretch * DentShape::kMostStretch * restLength + 1e-12f ||
                    length <
                        DentShape::kLeastStretch * DentShape::kLeastStretch * restLength - 1e-12f) {
                    return false;
                }
            }
        }
        return true;
    }

    void Commit(Mesh& mesh, bool drawn) const {
        mesh.MutableVertices() = planned_;
        if (drawn) mesh.RecalculateNormals();
        mesh.RecalculateBounds();
    }

  private:
    const DentShape& shape_;
    const std::vector<Vector3>& rest_;
    std::vector<Vector3> planned_;
};

// Hits of every kind: in the middle, at the mesh's edges and outside it, soft and hard, wide
// and narrow, piled on one spot or overlapping, some over a floor, a few with no push at all.
class Hits {
  public:
    explicit Hits(const Bounds& bounds, unsigned seed) : bounds_(bounds), draw_(seed) {}

    Dent Next(const std::vector<Vector3>& vertices) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        Dent dent;
        const float kind = unit(draw_);
        if (kind < 0.4f || last_ == Vector3(1e9f)) {
            // At a vertex: the middle, an edge, a corner of the mesh.
            dent.point = vertices[static_cast<size_t>(unit(draw_) * 0.999f * vertices.size())];
        } else if (kind < 0.6f) {
            dent.point = last_;  // on the last one again
        } else if (kind < 0.7f) {
            // Beyond the mesh: reaches it only with a wide radius, or not at all.
            dent.point = bounds_.max() + Vector3(unit(draw_), unit(draw_), unit(draw_)) * 0.8f;
        } else {
            const Vector3 share(unit(draw_), unit(draw_), unit(draw_));
            dent.point = bounds_.min() + share * bounds_.size();
        }
        last_ = dent.point;
        const float strength = unit(draw_) < 0.2f ? 2.0f : 0.4f;
        dent.push = (Vector3(unit(draw_), unit(draw_), unit(draw_)) - 0.5f) * strength;
        if (unit(draw_) < 0.05f) dent.push = Vector3(0.0f);  // in reach, yet moves nothing
        dent.radius = 0.2f + unit(draw_) * 1.2f;
        dent.maxDeform = 0.1f + unit(draw_) * 0.5f;
        if (unit(draw_) < 0.3f) dent.floor = bounds_.min().y + unit(draw_) * bounds_.size().y;
        return dent;
    }

  private:
    Bounds bounds_;
    std::mt19937 draw_;
    Vector3 last_{1e9f};
};

// Dents a mesh (and a plain copy beside it) blow after blow, each blow at the largest share of
// its push that holds, as a car takes them, and compares the two after every blow.
void DentAlike(const Mesh& model, bool drawn, int blows, unsigned seed) {
    auto shape = std::make_shared<const DentShape>(model);
    const std::vector<Vector3> rest = model.vertices();
    std::shared_ptr<Mesh> quick = CopyOf(model), plain = CopyOf(model);
    DentableMesh dentable;
    dentable.Prepare(shape, drawn);
    PlainDent reference(*shape, rest);
    Hits hits(model.bounds(), seed);
    int dented = 0, inPart = 0, untouched = 0;
    for (int i = 0; i < blows; ++i) {
        Dent dent = hits.Next(plain->vertices());
        const Vector3 push = dent.push;
        const uint64_t version = quick->version();
        bool quickHolds = false, plainHolds = false;
        for (float share : {1.0f, 0.5f, 0.25f, 0.125f}) {
            dent.push = push * share;
            bool plainMoved = false;
            plainHolds = reference.Plan(*plain, dent, plainMoved);
            const bool quickMoved = dentable.Plan(*quick, rest, dent);
            ASSERT_EQ(quickMoved, plainMoved) << "blow " << i << " share " << share;
            quickHolds = quickMoved && dentable.PlanHolds(*quick);
            ASSERT_EQ(quickHolds, plainHolds) << "blow " << i << " share " << share;
            if (!plainMoved || plainHolds) break;
            ++inPart;
        }
        if (quickHolds) {
            dentable.Commit(*quick);
            reference.Commit(*plain, drawn);
            ++dented;
        } else {
            ++untouched;
            EXPECT_EQ(quick->version(), version) << "blow " << i;
        }
        ASSERT_TRUE(SameBits(quick->vertices(), plain->vertices())) << "blow " << i;
        if (drawn) {
            ASSERT_TRUE(SameBits(quick->normals(), plain->normals())) << "blow " << i;
        }
        ASSERT_TRUE(SameBits(quick->bounds(), plain->bounds())) << "blow " << i;
    }
    // The blows covered what they are meant to.
    EXPECT_GT(dented, blows / 4);
    EXPECT_GT(untouched, 0);
    EXPECT_GT(inPart, 0);
}

struct MeshCase {
    const char* name;
    std::shared_ptr<Mesh> (*make)();
};

class DentableMeshTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(DentableMeshTest, DentsBitForBitAsThePlainLoopsDrawnOrNot) {
    const std::shared_ptr<Mesh> model = GetParam().make();
    model->RecalculateBounds();
    DentAlike(*model, true, 300, 11);
    DentAlike(*model, false, 200, 12);
}

INSTANTIATE_TEST_SUITE_P(Meshes, DentableMeshTest,
                         ::testing::Values(
                             // Open edges all round.
                             MeshCase{"plane", [] { return MeshBuilders::Plane(3, 2, 30, 20); }},
                             // A seam and poles where many triangles meet.
                             MeshCase{"sphere", [] { return MeshBuilders::Sphere(1.0f, 12, 24); }},
                             // Three copies of every corner.
                             MeshCase{"box",
                                      [] {
                                          return MeshBuilders::Box({1.6f, 0.8f, 2.4f});
                                      }},
                             MeshCase{
                                 "roundedBox",
                                 [] {
                                     return MeshBuilders::RoundedBox({2.0f, 1.0f, 4.0f}, 0.3f, 4);
                                 }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real car's body meshes and hull, a few thousand vertices with seams everywhere.
TEST(DentableMeshCarTest, TheCarsBodyDentsBitForBitAsThePlainLoops) {
    cartest::CarWorld world;
    world.Enter(cartest::kRaceScene);
    GameObject* car = world.Spawn("car1prefab", Vector3(0.0f));
    auto* damage = car->GetComponent<CarDamageCharp>();
    ASSERT_NE(damage, nullptr);
    ASSERT_FALSE(damage->DeformMeshes.empty());
    unsigned seed = 20;
    for (const auto& filter : damage->DeformMeshes) {
        const std::shared_ptr<Mesh> model = CopyOf(*filter->mesh);
        DentAlike(*model, true, 120, seed++);
    }
    const std::shared_ptr<Mesh> hull = CopyOf(*damage->DeformColliders[0]->collisionMesh());
    DentAlike(*hull, false, 120, seed);
}

// A plan that does not hold leaves the mesh as it was, and the next plan starts from the mesh
// again, not from the dropped plan.
TEST(DentableMeshPlanTest, ADroppedPlanLeavesNoTrace) {
    const std::shared_ptr<Mesh> model = MeshBuilders::Plane(2, 2, 10, 10);
    model->RecalculateBounds();
    auto shape = std::make_shared<const DentShape>(*model);
    const std::vector<Vector3> rest = model->vertices();
    std::shared_ptr<Mesh> mesh = CopyOf(*model);
    DentableMesh dentable;
    dentable.Prepare(shape);
    // Pushed along itself ten times a cell's length: squashes the cells beside the point.
    Dent sideways;
    sideways.point = {0.05f, 0.0f, 0.0f};
    sideways.push = {4.0f, 0.0f, 0.0f};
    sideways.maxDeform = 4.0f;
    ASSERT_TRUE(dentable.Plan(*mesh, rest, sideways));
    EXPECT_FALSE(dentable.PlanHolds(*mesh));
    // A small dent within its reach commits as on a mesh that never saw the dropped plan.
    Dent small;
    small.point = {0.6f, 0.0f, 0.6f};
    small.push = {0.0f, -0.05f, 0.0f};
    small.radius = 0.3f;
    ASSERT_TRUE(dentable.Plan(*mesh, rest, small));
    ASSERT_TRUE(dentable.PlanHolds(*mesh));
    dentable.Commit(*mesh);
    std::shared_ptr<Mesh> fresh = CopyOf(*model);
    DentableMesh freshDentable;
    freshDentable.Prepare(shape);
    ASSERT_TRUE(freshDentable.Plan(*fresh, rest, small));
    ASSERT_TRUE(freshDentable.PlanHolds(*fresh));
    freshDentable.Commit(*fresh);
    EXPECT_TRUE(SameBits(mesh->vertices(), fresh->vertices()));
    EXPECT_TRUE(SameBits(mesh->normals(), fresh->normals()));
    EXPECT_NE(mesh->vertices(), rest);
    // A dent far from the mesh moves nothing and leaves it unchanged.
    const uint64_t version = mesh->version();
    Dent away = small;
    away.point = {0.0f, 5.0f, 0.0f};
    EXPECT_FALSE(dentable.Plan(*mesh, rest, away));
    dentable.Commit(*mesh);
    EXPECT_EQ(mesh->version(), version);
}

}  // namespace
