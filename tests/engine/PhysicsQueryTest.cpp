#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MeshBuilders.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/detail/Shapes.h"
#include "tests/engine/PhysicsTestSupport.h"

using namespace engine;
using physics_test::PhysicsTest;

namespace {

// Two walls across the +Z axis at eye height, and a trigger before them.
struct Corridor : PhysicsTest {
    GameObject* nearWall = nullptr;
    GameObject* farWall = nullptr;
    GameObject* gate = nullptr;

    void SetUp() override {
        Ground();
        nearWall = Wall("near", 5.0f);
        farWall = Wall("far", 10.0f);
        gate = engine.CreateObject("gate");
        gate->transform().SetPosition(Vector3(0, 1, 2));
        auto* box = gate->AddComponent<BoxCollider>();
        box->SetSize(Vector3(4, 4, 0.2f));
        box->SetIsTrigger(true);
    }
    GameObject* Wall(const std::string& name, float z) {
        GameObject* wall = engine.CreateObject(name);
        wall->transform().SetPosition(Vector3(0, 1, z + 0.5f));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(4, 2, 1));
        return wall;
    }
};

}  // namespace

TEST_F(Corridor, RayHitsTheNearestColliderWithPointNormalAndDistance) {
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit));
    EXPECT_EQ(hit.gameObject(), nearWall);
    EXPECT_EQ(hit.collider, nearWall->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.point - Vector3(0, 1, 5)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - Vector3(0, 0, -1)), 0.0f, 1e-3f);
}

TEST_F(Corridor, RayFiltersByLayerTriggersAndLength) {
    nearWall->SetLayer(8);
    struct Case {
        const char* name;
        uint32_t mask;
        bool triggers;
        float length;
        const char* expected;  // nullptr: no hit
    };
    const Case cases[] = {
        {"everything", kAllLayers, false, 100.0f, "near"},
        {"mask without the near wall's layer", ~(1u << 8), false, 100.0f, "far"},
        {"only the near wall's layer", 1u << 8, false, 100.0f, "near"},
        {"triggers too", kAllLayers, true, 100.0f, "gate"},
        {"too short", kAllLayers, false, 4.9f, nullptr},
        {"nothing on the mask", 0u, true, 100.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found =
            world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 3), c.length, hit, c.mask, c.triggers);
        ASSERT_EQ(found, c.expected != nullptr);
        if (found) {
            EXPECT_EQ(hit.gameObject()->name(), c.expected);
        }
    }
}

TEST_F(Corridor, DegenerateRaysHitNothing) {
    RaycastHit hit;
    EXPECT_FALSE(world.Raycast(Vector3(0, 1, 0), Vector3(0.0f), 100.0f, hit));
    EXPECT_FALSE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 0.0f, hit));
    EXPECT_FALSE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), -5.0f, hit));
}

TEST_F(Corridor, RaycastAllListsEveryColliderNearestFirst) {
    const std::vector<RaycastHit> hits =
        world.RaycastAll(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, kAllLayers, true);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject(), gate);
    EXPECT_EQ(hits[1].gameObject(), nearWall);
    EXPECT_EQ(hits[2].gameObject(), farWall);
    EXPECT_NEAR(hits[2].distance, 10.0f, 1e-3f);
}

TEST_F(Corridor, ABodyCanIgnoreItsOwnColliders) {
    GameObject* car = Box("car", Vector3(0, 1, 3.0f), Vector3(1, 1, 1));
    car->GetComponent<Rigidbody>()->SetUseGravity(false);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit));
    EXPECT_EQ(hit.gameObject(), car);
    EXPECT_EQ(hit.rigidbody, car->GetComponent<Rigidbody>());
    QueryFilter ownRays;
    ownRays.ignoreBody = car->GetComponent<Rigidbody>();
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, ownRays));
    EXPECT_EQ(hit.gameObject(), nearWall);
}

TEST_F(Corridor, TheFiltersOwnTestLooksThroughWhatItRejects) {
    // A car's loose panel before the near wall: the nearest hit the filter accepts is the wall,
    // for a nearest-hit ray, a ray listing all and a sweep alike; the panel is asked about.
    GameObject* panel = Box("panel", Vector3(0, 1, 3.0f), Vector3(1, 1, 1));
    panel->GetComponent<Rigidbody>()->SetUseGravity(false);
    struct Asked {
        const Collider* rejected;
        int questions = 0;
    } asked{panel->GetComponent<BoxCollider>()};
    QueryFilter notThePanel;
    notThePanel.acceptContext = &asked;
    notThePanel.accept = [](const Collider& collider, const void* context) {
        auto* a = static_cast<Asked*>(const_cast<void*>(context));
        ++a->questions;
        return &collider != a->rejected;
    };
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, notThePanel));
    EXPECT_EQ(hit.gameObject(), nearWall);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_GT(asked.questions, 0);
    std::vector<RaycastHit> hits;
    ASSERT_EQ(world.RaycastAll(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hits, notThePanel), 2);
    EXPECT_EQ(hits[0].gameObject(), nearWall);
    ASSERT_TRUE(
        world.SphereCast(Vector3(0, 1, 0), 0.2f, Vector3(0, 0, 1), 100.0f, hit, notThePanel));
    EXPECT_EQ(hit.gameObject(), nearWall);
    // Accepting everything finds the panel again.
    asked.rejected = nullptr;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, notThePanel));
    EXPECT_EQ(hit.gameObject(), panel);
}

TEST_F(Corridor, RaySeesABodyWhereTheLastStepLeftIt) {
    GameObject* ball = Ball("ball", Vector3(0, 1, -3), 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vector3(0, 0, 50));
    Simulate(0.1f);  // 5 m: from -3 to 2, right after the step
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit));
    EXPECT_EQ(hit.gameObject(), ball);
    EXPECT_NEAR(hit.distance, 1.5f, 0.01f);
}

TEST_F(Corridor, SphereCastAndOverlapSphere) {
    RaycastHit hit;
    // A ball of radius 0.5 sweeping along the ground's surface stops at the near wall.
    ASSERT_TRUE(world.SphereCast(Vector3(1.8f, 1.0f, 0), 0.5f, Vector3(0, 0, 1), 100.0f, hit));
    EXPECT_EQ(hit.gameObject(), nearWall);
    EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
    EXPECT_NEAR(hit.point.z, 5.0f, 0.02f);
    // The same ball passes beside the wall, which a ray at its centre would not tell.
    EXPECT_FALSE(world.SphereCast(Vector3(2.6f, 1.5f, 0), 0.5f, Vector3(0, 0, 1), 100.0f, hit));

    std::vector<Collider*> found;
    EXPECT_EQ(world.OverlapSphere(Vector3(0, 1, 4.8f), 0.5f, found), 1);
    EXPECT_EQ(found[0]->gameObject().name(), "near");
    QueryFilter withTriggers;
    withTriggers.hitTriggers = true;
    EXPECT_EQ(world.OverlapSphere(Vector3(0, 1, 2.0f), 0.3f, found), 0);
    EXPECT_EQ(world.OverlapSphere(Vector3(0, 1, 2.0f), 0.3f, found, withTriggers), 1);
    EXPECT_EQ(world.OverlapSphere(Vector3(0, 0.2f, 4.8f), 0.5f, found), 2);  // wall and ground
}

TEST_F(Corridor, SphereCastAllFindsEveryColliderTheBallTouchesNearestFirst) {
    std::vector<RaycastHit> hits;
    // Down the corridor: both walls, the near one first.
    ASSERT_EQ(world.SphereCastAll(Vector3(1.8f, 1.0f, 0), 0.5f, Vector3(0, 0, 1), 100.0f, hits), 2);
    EXPECT_EQ(hits[0].gameObject(), nearWall);
    EXPECT_EQ(hits[1].gameObject(), farWall);
    EXPECT_NEAR(hits[0].distance, 4.5f, 0.02f);
    EXPECT_NEAR(hits[0].point.z, 5.0f, 0.02f);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 0.02f);
    EXPECT_NEAR(hits[1].distance, 9.5f, 0.02f);

    // Short of the far wall it stops there; beside the walls it touches nothing; and the body
    // a query ignores is not seen.
    EXPECT_EQ(world.SphereCastAll(Vector3(0, 1.5f, 0), 0.4f, Vector3(0, 0, 1), 8.0f, hits), 1);
    EXPECT_EQ(hits[0].gameObject(), nearWall);
    EXPECT_EQ(world.SphereCastAll(Vector3(2.6f, 1.5f, 0), 0.5f, Vector3(0, 0, 1), 100.0f, hits), 0);
    GameObject* car = Ball("car", Vector3(0, 1.5f, 2.5f), 0.5f);
    car->GetComponent<Rigidbody>()->SetUseGravity(false);
    QueryFilter ownSweep;
    ownSweep.ignoreBody = car->GetComponent<Rigidbody>();
    EXPECT_EQ(world.SphereCastAll(Vector3(0, 1.5f, 0), 0.4f, Vector3(0, 0, 1), 8.0f, hits), 2);
    EXPECT_EQ(hits[0].gameObject(), car);
    EXPECT_EQ(
        world.SphereCastAll(Vector3(0, 1.5f, 0), 0.4f, Vector3(0, 0, 1), 8.0f, hits, ownSweep), 1);
    EXPECT_EQ(hits[0].gameObject(), nearWall);
}

// --- Mesh colliders ----------------------------------------------------------------------------

namespace {

std::shared_ptr<Mesh> RaisedCopy(const Mesh& mesh, float height) {
    std::shared_ptr<Mesh> copy = mesh.Clone();
    for (Vector3& v : copy->MutableVertices()) v.y += height;
    copy->RecalculateBounds();
    return copy;
}

}  // namespace

TEST_F(PhysicsTest, ReplacingAMeshColliderMeshMovesWhereRaysHit) {
    GameObject* floor = engine.CreateObject("floor");
    auto* collider = floor->AddComponent<MeshCollider>();
    const std::shared_ptr<Mesh> flat = MeshBuilders::Plane(10, 10, 4, 4);
    collider->SetSharedMesh(flat);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(1, 5, 1), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_EQ(hit.collider, collider);

    collider->SetSharedMesh(RaisedCopy(*flat, 1.0f));  // a dent, the other way
    ASSERT_TRUE(world.Raycast(Vector3(1, 5, 1), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    // Moving the vertices of the mesh it has counts too, from the next step on.
    for (Vector3& v : collider->sharedMesh()->MutableVertices()) v.y += 1.0f;
    Simulate(0.02f);
    ASSERT_TRUE(world.Raycast(Vector3(1, 5, 1), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);

    collider->SetSharedMesh(nullptr);  // no mesh of its own, no MeshFilter: nothing to hit
    EXPECT_FALSE(world.Raycast(Vector3(1, 5, 1), Vector3(0, -1, 0), 10.0f, hit));
}

TEST_F(PhysicsTest, MeshColliderFallsBackOnTheMeshFilterMesh) {
    GameObject* floor = engine.CreateObject("floor");
    floor->transform().SetPosition(Vector3(0, -1, 0));
    floor->AddComponent<MeshFilter>()->mesh = MeshBuilders::Plane(10, 10, 1, 1);
    floor->AddComponent<MeshCollider>();
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_NEAR(hit.point.y, -1.0f, 1e-4f);
}

TEST_F(PhysicsTest, MovingMeshColliderIsAHullThatRestsAndDentsLikeTheMesh) {
    Ground();
    GameObject* body = engine.CreateObject("body");
    body->transform().SetPosition(Vector3(0, 2, 0));
    body->AddComponent<Rigidbody>();
    auto* collider = body->AddComponent<MeshCollider>();
    const std::shared_ptr<Mesh> round = MeshBuilders::Sphere(0.5f, 12, 24);  // many vertices
    ASSERT_GT(round->vertexCount(), static_cast<size_t>(detail::kMaxHullPoints));
    collider->SetSharedMesh(round);
    Simulate(3.0f);
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.04f);  // hull margin included

    // Flattening the bottom half (a dent) lets it settle lower.
    std::shared_ptr<Mesh> dented = round->Clone();
    for (Vector3& v : dented->MutableVertices()) v.y = std::max(v.y, -0.2f);
    dented->RecalculateBounds();
    collider->SetSharedMesh(dented);
    Simulate(2.0f);
    EXPECT_NEAR(body->transform().position().y, 0.2f, 0.04f);
}

TEST(PhysicsShapes, HullSimplificationKeepsTheExtremes) {
    const std::shared_ptr<Mesh> mesh = MeshBuilders::Sphere(1.0f, 20, 40);
    std::vector<btVector3> points;
    btVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const Vector3& v : mesh->vertices()) {
        points.emplace_back(v.x, v.y, v.z);
        lo.setMin(points.back());
        hi.setMax(points.back());
    }
    const std::vector<btVector3> hull = detail::SimplifiedHullPoints(points);
    ASSERT_LE(hull.size(), static_cast<size_t>(detail::kMaxHullPoints));
    ASSERT_GE(hull.size(), 32u);  // a round mesh keeps most of its directions
    btVector3 hullLo = hull[0], hullHi = hull[0];
    for (const btVector3& p : hull) {
        hullLo.setMin(p);
        hullHi.setMax(p);
    }
    EXPECT_NEAR(hullHi.y(), hi.y(), 1e-5f);
    EXPECT_NEAR(hullLo.y(), lo.y(), 1e-5f);
    EXPECT_NEAR(hullHi.x(), hi.x(), 1e-5f);
    EXPECT_NEAR(hullLo.z(), lo.z(), 1e-5f);
    // A small mesh keeps every point.
    const std::vector<btVector3> few(points.begin(), points.begin() + 10);
    EXPECT_EQ(detail::SimplifiedHullPoints(few).size(), 10u);
}

// The points are picked several directions at a time; the pick must be the one of a plain scan:
// per direction the first of the farthest points, dot products made in the same order.
TEST(PhysicsShapes, HullSimplificationPicksTheFirstFarthestPointOfEachDirection) {
    std::vector<btVector3> points;
    // The mesh is held: a loop over a temporary's vertices would read freed memory.
    const auto sphere = MeshBuilders::Sphere(1.0f, 9, 14);
    for (const Vector3& v : sphere->vertices()) {
        points.emplace_back(v.x, v.y, v.z);
    }
    uint32_t seed = 11;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.4f - 1.2f;
    };
    for (int i = 0; i < 150; ++i) points.emplace_back(next(), next(), next());
    points.push_back(points[3]);  // copies of points already there: the first one counts
    points.push_back(points[40]);
    ASSERT_GT(points.size(), static_cast<size_t>(detail::kMaxHullPoints));

    std::vector<size_t> expected;
    for (const btVector3& d : detail::HullDirections()) {
        size_t best = 0;
        btScalar bestDot = points[0].x() * d.x() + points[0].y() * d.y() + points[0].z() * d.z();
        for (size_t i = 1; i < points.size(); ++i) {
            const btScalar dot =
                points[i].x() * d.x() + points[i].y() * d.y() + points[i].z() * d.z();
            if (dot > bestDot) {
                bestDot = dot;
                best = i;
            }
        }
        if (std::find(expected.begin(), expected.end(), best) == expected.end()) {
            expected.push_back(best);
        }
    }
    std::sort(expected.begin(), expected.end());
    const std::vector<btVector3> hull = detail::SimplifiedHullPoints(points);
    ASSERT_EQ(hull.size(), expected.size());
    for (size_t i = 0; i < hull.size(); ++i) {
        EXPECT_EQ(hull[i], points[expected[i]]) << i;
    }
}

TEST_F(Corridor, BodiesHeldOnToTheIgnoredBodyAreSkippedWhileTheJointHolds) {
    // A car with a loose panel on its nose, across the corridor before the near wall.
    GameObject* car = Box("car", Vector3(0, 1, 3.5f), Vector3(1, 1, 1));
    GameObject* panel = Box("panel", Vector3(0, 1, 2.5f), Vector3(1, 1, 0.4f));
    for (GameObject* part : {car, panel}) part->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* joint = panel->AddComponent<FixedJoint>();
    joint->SetConnectedBody(car->GetComponent<Rigidbody>());
    Simulate(0.04f);  // the joint takes hold at a step
    ASSERT_TRUE(joint->active());
    QueryFilter ownRays;
    ownRays.ignoreBody = car->GetComponent<Rigidbody>();
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, ownRays));
    EXPECT_EQ(hit.gameObject(), panel) << "only the car itself is left out unless asked";
    ownRays.ignoreHeldBodies = true;
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, ownRays));
    EXPECT_EQ(hit.gameObject(), nearWall);
    QueryFilter otherRays = ownRays;
    otherRays.ignoreBody = nullptr;  // someone else's ray sees both
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, otherRays));
    EXPECT_EQ(hit.gameObject(), panel);
    // Once the joint lets go the panel is in the way again.
    joint->SetEnabled(false);
    Simulate(0.02f);
    ASSERT_TRUE(world.Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), 100.0f, hit, ownRays));
    EXPECT_EQ(hit.gameObject(), panel);
}

// A nearest-hit ray meets the same collider at the same point whether the world holds a few
// objects (each one's bounds tested in turn) or many (Bullet's trees of them): a fan of rays
// through moving balls, boxes, a mesh and a trigger, cast again once far-off crates fill the
// world.
TEST_F(Corridor, NearestHitsAreTheSameInAWorldOfFewObjectsAndOfMany) {
    GameObject* mound = engine.CreateObject("mound");
    mound->transform().SetPosition(Vector3(-3, 0, 7));
    mound->AddComponent<MeshCollider>()->SetSharedMesh(MeshBuilders::Sphere(1.5f, 12, 8));
    for (int i = 0; i < 4; ++i) {
        GameObject* ball = Ball("ball" + std::to_string(i), Vector3(-2.0f + i, 1.0f, 3.0f), 0.4f);
        ball->GetComponent<Rigidbody>()->SetVelocity(Vector3(0.5f, 0, 0.3f * i));
        Box("box" + std::to_string(i), Vector3(2.5f - i, 0.5f, 7.5f + i));
    }
    Simulate(0.3f);
    auto fan = [&] {
        std::vector<RaycastHit> hits;
        for (int yaw = -40; yaw <= 40; yaw += 4) {
            for (int pitch = -30; pitch <= 10; pitch += 5) {
                const float a = glm::radians(static_cast<float>(yaw));
                const float b = glm::radians(static_cast<float>(pitch));
                const Vector3 direction(std::sin(a) * std::cos(b), std::sin(b),
                                        std::cos(a) * std::cos(b));
                RaycastHit hit;
                if (!world.Raycast(Vector3(0, 1.2f, -1), direction, 30.0f, hit)) hit = {};
                hits.push_back(hit);
            }
        }
        return hits;
    };
    const std::vector<RaycastHit> few = fan();
    for (int i = 0; i < 60; ++i) {
        GameObject* crate = engine.CreateObject("crate");
        crate->transform().SetPosition(Vector3(500.0f + 3.0f * i, 0, 500));
        crate->AddComponent<BoxCollider>();
    }
    const std::vector<RaycastHit> many = fan();
    ASSERT_EQ(few.size(), many.size());
    int hitCount = 0;
    for (size_t i = 0; i < few.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(few[i].collider, many[i].collider);
        EXPECT_EQ(few[i].point, many[i].point);
        EXPECT_EQ(few[i].normal, many[i].normal);
        EXPECT_EQ(few[i].distance, many[i].distance);
        hitCount += few[i].collider != nullptr;
    }
    EXPECT_GT(hitCount, static_cast<int>(few.size()) / 2);
}
