// The denting on the game's own cars, as their templates wire it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/MeshFilter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/content/cars/CarAssets.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/game/vehicle/CarTestSupport.h"
#include "tests/game/vehicle/CarWreckSupport.h"

using namespace engine;
using cartest::CarWorld;

namespace {

// Compares the lists index by index, so rest must hold the same vertices in the same order and be
// no shorter than now. Empty lists give 0.
float Farthest(const std::vector<Vector3>& now, const std::vector<Vector3>& rest) {
    float farthest = 0.0f;
    for (size_t k = 0; k < now.size(); ++k) {
        farthest = std::max(farthest, glm::length(now[k] - rest[k]));
    }
    return farthest;
}

struct CarBodyDentTest : ::testing::Test {
    CarWorld world;
    BoxCollider* wall = nullptr;

    GameObject* SpawnIn(const std::string& scene, const Vector3& at = Vector3(0.0f)) {
        // The scene has to be entered before the car is made, because the car is assembled
        // differently in a race and in the garage.
        world.Enter(scene);
        GameObject* w = world.engine.CreateObject("wall");
        // Far down the road, out of the car's reach. It only serves as the other party in
        // collisions built by hand.
        w->transform().SetPosition({0, 0, 80});
        wall = w->AddComponent<BoxCollider>();
        return world.Spawn("car1prefab", at);
    }

    // A hit from straight ahead at the middle of the nose, on the car's hull.
    static Collision FrontalHit(GameObject& car, BoxCollider& other, float speed) {
        auto* damage = car.GetComponent<CarDamageCharp>();
        const MeshFilter& shell = *damage->DeformMeshes[0];
        const Bounds b = shell.mesh->bounds();
        ContactPoint contact;
        // Middle of the shell's box across and in height, and its greatest z, which is the front.
        // Turned into world space, where contact points are given.
        contact.point = shell.transform().TransformPoint({b.center.x, b.center.y, b.max().z});
        contact.thisCollider = damage->DeformColliders[0].get();
        contact.otherCollider = &other;
        Collision hit;
        // Seen from the car the wall comes towards the tail, so the speed points along negative z
        // before it is turned into world space.
        hit.relativeVelocity = car.transform().TransformDirection({0, 0, -speed});
        hit.collider = &other;
        hit.gameObject = &other.gameObject();
        hit.contacts = {contact};
        return hit;
    }
};

}  // namespace

TEST_F(CarBodyDentTest, ACarDentsItsOwnBodyWithinMaxDeformAndLeavesTheModelsMeshes) {
    GameObject* car = SpawnIn(cartest::kRaceScene);
    // A second car of the same model, never struck, to show whether damage leaks through shared
    // meshes.
    GameObject* another = world.Spawn("car1prefab", {10, 0, 0});
    ASSERT_NE(car, nullptr);
    ASSERT_NE(another, nullptr);
    auto* damage = car->GetComponent<CarDamageCharp>();
    const CarAssets::ModelAssets& model = CarAssets::Of(1, *world.shapes.Find(1));
    // Copies, not references: should a hit write into the model's own mesh, the comparison below
    // still has the old shape.
    const std::vector<Vector3> bodyRest = model.body.body->vertices();
    const std::vector<Vector3> hullRest = model.body.hull->vertices();

    // Many strong blows on one spot, so that the limit is really reached for and not just stayed
    // under by chance.
    for (int i = 0; i < 20; ++i) damage->OnCollisionEnter(FrontalHit(*car, *wall, 60.0f));

    const Mesh& shell = *damage->DeformMeshes[0]->mesh;
    // The car must have taken its own copy of the mesh by now.
    EXPECT_NE(&shell, model.body.body.get());
    EXPECT_GT(Farthest(shell.vertices(), bodyRest), 0.3f);
    // The small allowance covers float rounding in adding up the offsets.
    EXPECT_LE(Farthest(shell.vertices(), bodyRest), damage->maxDeform + 1e-4f);
    const Mesh& hull = *damage->DeformColliders[0]->sharedMesh();
    EXPECT_GT(Farthest(hull.vertices(), hullRest), 0.3f);
    EXPECT_LE(Farthest(hull.vertices(), hullRest), damage->maxDeform + 1e-4f);
    // The nose dented; the tail, a car's length away, did not.
    const float tail = shell.bounds().min().z;
    // Exact equality is meant: vertices within a metre of the tail must not be moved at all, not
    // even slightly.
    for (size_t k = 0; k < bodyRest.size(); ++k) {
        if (bodyRest[k].z < tail + 1.0f) {
            ASSERT_EQ(shell.vertices()[k], bodyRest[k]) << k;
        }
    }

    // The model and every other car of it are untouched.
    EXPECT_EQ(model.body.body->vertices(), bodyRest);
    EXPECT_EQ(model.body.hull->vertices(), hullRest);
    auto* untouched = another->GetComponent<CarDamageCharp>();
    EXPECT_EQ(untouched->DeformMeshes[0]->mesh->vertices(), bodyRest);
    // Compares the mesh itself and not its vertices: a car that was never hit goes on sharing the
    // model's hull.
    EXPECT_EQ(untouched->DeformColliders[0]->sharedMesh(), model.body.hull);
}

TEST_F(CarBodyDentTest, ADentedHullLeavesTheCarsCentreOfMass) {
    GameObject* car = SpawnIn(cartest::kRaceScene);
    ASSERT_NE(car, nullptr);
    auto* body = car->GetComponent<Rigidbody>();
    // One frame before and one after the hit, so both readings come from a body the physics has
    // already stepped.
    world.engine.Frame(0.02f);
    const Vector3 centre = body->centerOfMass();
    car->GetComponent<CarDamageCharp>()->OnCollisionEnter(FrontalHit(*car, *wall, 60.0f));
    world.engine.Frame(0.02f);
    EXPECT_NEAR(glm::length(body->centerOfMass() - centre), 0.0f, 1e-6f);
}

// On a track the panels ride beside the car on their joints: they dent as meshes of their own
// but stay where the physics has them, rather than being shifted as if hung on the car.
TEST_F(CarBodyDentTest, OnATrackAHitOnTheHoodDentsItWithoutThrowingItAway) {
    // Away from the origin, where mixing up world and local coordinates would give a visibly wrong
    // result.
    GameObject* car = SpawnIn(cartest::kRaceScene, {40, 0, -30});
    ASSERT_NE(car, nullptr);
    auto* control = car->GetComponent<CarControl>();
    GameObject* hood = control->hood.get();
    ASSERT_NE(hood, nullptr);
    // The test depends on the hood having been taken out of the car; otherwise it would be the
    // garage case below.
    ASSERT_FALSE(hood->transform().IsChildOf(car->transform()));
    auto* hoodMesh = hood->GetComponent<MeshFilter>();
    const CarAssets::ModelAssets& model = CarAssets::Of(1, *world.shapes.Find(1));
    const std::vector<Vector3> hoodRest = model.hood.mesh->vertices();

    const Vector3 hoodAt = hood->transform().position();
    Collision hit = FrontalHit(*car, *wall, 60.0f);
    // Only the point is moved to the hood. The colliders in the contact stay the car's hull and
    // the wall.
    hit.contacts[0].point = hoodAt;
    car->GetComponent<CarDamageCharp>()->OnCollisionEnter(hit);

    // No frame runs between the two readings, so any difference could only come from the damage
    // code.
    EXPECT_EQ(hood->transform().position(), hoodAt);
    EXPECT_GT(Farthest(hoodMesh->mesh->vertices(), hoodRest), 0.1f);
}

// In the garage the car stays whole, its panels hung on it: a hit shifts them, within reach.
TEST_F(CarBodyDentTest, InTheGarageAHitNearTheHoodShiftsItWithinMaxDeform) {
    GameObject* car = SpawnIn("garage");
    ASSERT_NE(car, nullptr);
    GameObject* hood = car->GetComponent<CarControl>()->hood.get();
    ASSERT_TRUE(hood->transform().IsChildOf(car->transform()));
    // Measured relative to the car, since the shift is a change of the hood's place on its parent.
    const Vector3 rest = hood->transform().localPosition();
    auto* damage = car->GetComponent<CarDamageCharp>();
    for (int i = 0; i < 10; ++i) {
        Collision hit = FrontalHit(*car, *wall, 60.0f);
        // Read afresh every round: the hood moves with each hit, and the blow has to follow it to
        // keep working on the limit.
        hit.contacts[0].point = hood->transform().position();
        damage->OnCollisionEnter(hit);
    }
    const float moved = glm::length(hood->transform().localPosition() - rest);
    EXPECT_GT(moved, 0.3f);
    EXPECT_LE(moved, damage->maxDeform + 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// However often and however hard it is struck, from every side, a car is dented, not spiked:
// the body, trim and panels stay closed, smooth surfaces within maxDeform of their shape, the
// panels keep lying on the body, and the hull stays within maxDeform and above its floor.

struct WreckCase {
    // Also seeds the blows, so changing it gives another sequence and not just a longer one.
    int hits;
    wreck::Strength strength;
    const char* name;
};

// GoogleTest finds this by its name and argument type and uses it in failure messages in place of
// a dump of the raw bytes.
void PrintTo(const WreckCase& c, std::ostream* out) {
    *out << c.hits << " " << c.name;
}

// Takes over the fixture's world and wall and adds the parameter, so each case starts from a fresh
// car.
class CarWreckTest : public CarBodyDentTest, public ::testing::WithParamInterface<WreckCase> {};

TEST_P(CarWreckTest, StaysADentedCarWithinMaxDeform) {
    const WreckCase c = GetParam();
    GameObject* car = SpawnIn(cartest::kRaceScene);
    ASSERT_NE(car, nullptr);
    auto* damage = car->GetComponent<CarDamageCharp>();
    std::vector<std::vector<Vector3>> rest;
    // The shapes are copied before the first blow; afterwards the undented ones could no longer be
    // read from this car.
    for (const auto& filter : damage->DeformMeshes) rest.push_back(filter->mesh->vertices());
    const CarAssets::ModelAssets& model = CarAssets::Of(1, *world.shapes.Find(1));
    const std::vector<Vector3> hullRest = model.body.hull->vertices();
    // Starts above any real height, so the loop ends with the hull's lowest vertex.
    float floor = 1e9f;
    for (const Vector3& v : hullRest) floor = std::min(floor, v.y);

    // A fixed seed makes a failure repeatable: 10 hits give 10 * 7 + 1 = 71. Cases with equal
    // counts share the seed and differ in strength.
    wreck::HitsAllRound blows(static_cast<uint32_t>(c.hits) * 7u + 1u, c.strength);
    // A blow that does not land stops the test, since the case would otherwise run with fewer hits
    // than it names.
    for (int i = 0; i < c.hits; ++i) ASSERT_TRUE(blows.Strike(*damage, *wall));

    const float limit = damage->maxDeform + 1e-4f;
    for (size_t i = 0; i < rest.size(); ++i) {
        const MeshFilter& part = *damage->DeformMeshes[i];
        SCOPED_TRACE(part.gameObject().name());
        const wreck::Shape shape = wreck::Measure(*part.mesh, rest[i]);
        EXPECT_LE(shape.farthest, limit);
        EXPECT_GE(shape.leastStretch, 0.25f);
        EXPECT_LE(shape.mostStretch, 2.5f);
        EXPECT_EQ(shape.folded, 0);
        EXPECT_EQ(shape.seamGap, 0.0f);
        // Part 0 is the body, which the others are measured against, so it is not compared with
        // itself.
        if (i > 0) {
            EXPECT_LT(wreck::PanelDrift(*damage->DeformMeshes[0], rest[0], part, rest[i]), 0.06f);
        }
    }
    // Every limit above would also hold for a car that was not dented at all; this rules that out.
    EXPECT_GT(wreck::Measure(*damage->DeformMeshes[0]->mesh, rest[0]).farthest, 0.01f);
    const Mesh& hull = *damage->DeformColliders[0]->sharedMesh();
    EXPECT_LE(wreck::Measure(hull, hullRest).farthest, limit);
    // The hull must not grow downwards, whatever the blows do to it; the allowance is for rounding
    // only.
    EXPECT_GE(hull.bounds().min().y, floor - 1e-5f);
}

// The last argument builds the suffix of the test name, such as 10_crashes. It has to be unique,
// so a strength may be listed again only with another hit count.
INSTANTIATE_TEST_SUITE_P(
    CarBodyDent, CarWreckTest,
    ::testing::Values(
        WreckCase{1, wreck::kCrashes, "crashes"}, WreckCase{1, wreck::kWrecks, "wrecks"},
        WreckCase{10, wreck::kScrapes, "scrapes"}, WreckCase{10, wreck::kCrashes, "crashes"},
        WreckCase{10, wreck::kWrecks, "wrecks"}, WreckCase{40, wreck::kCrashes, "crashes"},
        WreckCase{40, wreck::kWrecks, "wrecks"}, WreckCase{100, wreck::kScrapes, "scrapes"},
        WreckCase{100, wreck::kCrashes, "crashes"}, WreckCase{100, wreck::kWrecks, "wrecks"}),
    [](const auto& info) { return std::to_string(info.param.hits) + "_" + info.param.name; });
