#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MeshBuilders.h"
#include "engine/core/Random.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/game/vehicle/CarWreckSupport.h"

using namespace engine;

namespace {

float Farthest(const std::vector<Vector3>& now, const std::vector<Vector3>& rest) {
    float farthest = 0.0f;
    for (size_t k = 0; k < now.size(); ++k) {
        farthest = std::max(farthest, glm::length(now[k] - rest[k]));
    }
    return farthest;
}

// A small car at the origin: a flat body panel 0.5 above its origin (a 4 × 4 grid of 0.2
// cells), a round collision hull whose top touches the panel's middle, two loose parts and a
// wheel with a collider of its own. The component wakes once the rig is filled in.
struct DentRig {
    Engine engine{5};
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    std::shared_ptr<Mesh> panelAsset = MeshBuilders::Plane(4, 4, 20, 20);
    std::shared_ptr<Mesh> hullAsset = MeshBuilders::Sphere(0.5f, 8, 16);

    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    CarDamageCharp* damage = nullptr;
    MeshFilter* panel = nullptr;
    MeshCollider* hull = nullptr;
    GameObject* hood = nullptr;  // on the panel, 0.3 from its middle
    GameObject* door = nullptr;  // on the panel's right edge
    SphereCollider* wheel = nullptr;
    BoxCollider* other = nullptr;  // what hits the car

    void Build(const std::function<void(CarDamageCharp&)>& configure = {}) {
        car = engine.CreateObject("car");
        car->SetActive(false);
        car->SetTag("Player");
        body = car->AddComponent<Rigidbody>();
        body->SetMass(100.0f);
        body->SetUseGravity(false);
        damage = car->AddComponent<CarDamageCharp>();

        GameObject* panelObject = engine.CreateObject("Body", &car->transform());
        panelObject->transform().SetLocalPosition({0, 0.5f, 0});
        panel = panelObject->AddComponent<MeshFilter>();
        panel->mesh = panelAsset;
        GameObject* hullObject = engine.CreateObject("Hull", &car->transform());
        hull = hullObject->AddComponent<MeshCollider>();
        hull->SetSharedMesh(hullAsset);
        hull->SetConvex(true);
        hood = engine.CreateObject("hood", &car->transform());
        hood->transform().SetLocalPosition({0, 0.5f, 0.3f});
        door = engine.CreateObject("door", &car->transform());
        door->transform().SetLocalPosition({1.5f, 0.5f, 0});
        GameObject* mount = engine.CreateObject("WheelMount", &car->transform());
        mount->transform().SetLocalPosition({-1.5f, 0, 1.5f});
        mount->AddComponent<WheelCollider>();
        wheel = mount->AddComponent<SphereCollider>();
        wheel->SetRadius(0.3f);

        GameObject* wall = engine.CreateObject("wall");
        wall->transform().SetPosition({0, 0, 50});
        other = wall->AddComponent<BoxCollider>();

        damage->DeformMeshes = {panel};
        damage->DeformColliders = {hull};
        damage->DeformNodes = {hood, door};
        if (configure) configure(*damage);
        car->SetActive(true);
    }

    ContactPoint On(Collider* ours, const Vector3& point) const {
        ContactPoint contact;
        contact.point = point;
        contact.thisCollider = ours;
        contact.otherCollider = other;
        return contact;
    }
    ContactPoint OnHull(const Vector3& point) const { return On(hull, point); }
    // The middle of the body panel.
    ContactPoint Middle() const { return OnHull({0, 0.5f, 0}); }

    Collision Hit(const Vector3& velocity, std::vector<ContactPoint> contacts) const {
        Collision collision;
        collision.relativeVelocity = velocity;
        collision.collider = other;
        collision.gameObject = &other->gameObject();
        collision.contacts = std::move(contacts);
        return collision;
    }
    void Strike(const Vector3& velocity, std::vector<ContactPoint> contacts) {
        damage->OnCollisionEnter(Hit(velocity, std::move(contacts)));
    }

    // Everything a hit may change.
    struct Shape {
        std::vector<Vector3> panel, hull;
        uint64_t panelVersion = 0;
        const Mesh* hullMesh = nullptr;
        Vector3 hood{0.0f}, door{0.0f};
        Quaternion hoodTurn, doorTurn;
    };
    Shape Take() const {
        return {panel->mesh->vertices(),
                hull->sharedMesh()->vertices(),
                panel->mesh->version(),
                hull->sharedMesh().get(),
                hood->transform().localPosition(),
                door->transform().localPosition(),
                hood->transform().localRotation(),
                door->transform().localRotation()};
    }
    static bool Same(const Shape& a, const Shape& b) {
        return a.panel == b.panel && a.hull == b.hull && a.panelVersion == b.panelVersion &&
               a.hullMesh == b.hullMesh && a.hood == b.hood && a.door == b.door &&
               a.hoodTurn == b.hoodTurn && a.doorTurn == b.doorTurn;
    }
};

struct CarDamageCharpTest : ::testing::Test, DentRig {};

}  // namespace

// ---------------------------------------------------------------------------------------------
// What does not dent

struct SpeedCase {
    float speed;
    bool dents;
};

class DentSpeedTest : public ::testing::TestWithParam<SpeedCase>, public DentRig {};

TEST_P(DentSpeedTest, OnlyCollisionsAtLeastMinForceDent) {
    Build();
    const Shape before = Take();
    Strike(Vector3(0, 0, -GetParam().speed), {Middle()});
    EXPECT_EQ(!Same(before, Take()), GetParam().dents);
}

INSTANTIATE_TEST_SUITE_P(CarDamageCharp, DentSpeedTest,
                         ::testing::Values(SpeedCase{0.0f, false}, SpeedCase{0.5f, false},
                                           SpeedCase{0.999f, false}, SpeedCase{1.0f, true},
                                           SpeedCase{30.0f, true}));

TEST_F(CarDamageCharpTest, BulletsAndRocketsNeverDentHoweverFast) {
    Build();
    for (const char* tag : {"bullet", "rocket"}) {
        other->gameObject().SetTag(tag);
        const Shape before = Take();
        Strike({0, 0, -500}, {Middle(), OnHull({1.5f, 0.5f, 0})});
        EXPECT_TRUE(Same(before, Take())) << tag;
    }
    // The same hit from anything else does.
    other->gameObject().SetTag("Player");
    const Shape before = Take();
    Strike({0, 0, -500}, {Middle(), OnHull({1.5f, 0.5f, 0})});
    EXPECT_FALSE(Same(before, Take()));
}

TEST_F(CarDamageCharpTest, FirstContactOnAWheelLeavesMeshesButNodesAnswerTheOthers) {
    Build();
    // The wheel contact lies right by the hood; the second contact by the door.
    hood->transform().SetLocalPosition({-1.5f, -0.3f, 1.4f});
    const Shape before = Take();
    Strike({0, 0, -30}, {On(wheel, {-1.5f, -0.3f, 1.5f}), OnHull({1.5f, 0.5f, 0.1f})});
    const Shape after = Take();

    EXPECT_EQ(after.panel, before.panel);
    EXPECT_EQ(after.panelVersion, before.panelVersion);  // not even written back
    EXPECT_EQ(after.hull, before.hull);
    EXPECT_EQ(after.hood, before.hood);  // only the wheel touched near it
    EXPECT_EQ(after.hoodTurn, before.hoodTurn);
    EXPECT_NE(after.door, before.door);
}

// ---------------------------------------------------------------------------------------------
// How far things move

TEST_F(CarDamageCharpTest, ManyHitsNeverTakeAnythingFartherThanMaxDeformFromRest) {
    Build();
    const std::vector<Vector3> panelRest = panelAsset->vertices();
    const std::vector<Vector3> hullRest = hullAsset->vertices();
    const Vector3 hoodRest = hood->transform().localPosition();
    const Vector3 doorRest = door->transform().localPosition();

    std::mt19937 draw(3);
    std::uniform_real_distribution<float> across(-2.0f, 2.0f), speed(5.0f, 120.0f);
    std::normal_distribution<float> direction;
    for (int i = 0; i < 300; ++i) {
        const Vector3 v =
            glm::normalize(Vector3(direction(draw), direction(draw), direction(draw)));
        const Vector3 at(across(draw) * 0.4f, 0.5f, across(draw) * 0.4f);
        Strike(v * speed(draw), {OnHull(at), OnHull({1.5f, 0.5f, across(draw) * 0.2f})});
    }

    const float limit = damage->maxDeform + 1e-4f;
    const float panelMoved = Farthest(panel->mesh->vertices(), panelRest);
    EXPECT_LE(panelMoved, limit);
    EXPECT_GT(panelMoved, 0.45f);  // the dents did pile up to the limit
    EXPECT_LE(Farthest(hull->sharedMesh()->vertices(), hullRest), limit);
    EXPECT_GT(Farthest(hull->sharedMesh()->vertices(), hullRest), 0.45f);
    EXPECT_LE(glm::length(hood->transform().localPosition() - hoodRest), limit);
    EXPECT_LE(glm::length(door->transform().localPosition() - doorRest), limit);
    EXPECT_GT(glm::length(door->transform().localPosition() - doorRest), 0.45f);
    // The model's meshes are as they were: the car dented copies of its own.
    EXPECT_NE(panel->mesh, panelAsset);
    EXPECT_EQ(panelAsset->vertices(), panelRest);
    EXPECT_EQ(hullAsset->vertices(), hullRest);
}

TEST_F(CarDamageCharpTest, ADentedHullNeverReachesBelowItsUndamagedFloor) {
    // Scrapes and landings strike the underside hard: were the hull's floor pushed down, the
    // car would stand on it rather than on its wheels, and drag or stick.
    Build();
    float floor = 1e9f;
    for (const Vector3& vertex : hullAsset->vertices()) floor = std::min(floor, vertex.y);
    std::mt19937 draw(7);
    std::uniform_real_distribution<float> across(-0.3f, 0.3f), speed(5.0f, 40.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 down(across(draw), -1.0f, across(draw));
        Strike(glm::normalize(down) * speed(draw), {OnHull({across(draw), floor, across(draw)})});
    }
    const std::vector<Vector3>& hullNow = hull->sharedMesh()->vertices();
    float lowest = 1e9f;
    for (const Vector3& vertex : hullNow) lowest = std::min(lowest, vertex.y);
    EXPECT_GE(lowest, floor - 1e-5f);
    EXPECT_GE(hull->sharedMesh()->bounds().min().y, floor - 1e-5f);
    EXPECT_GT(Farthest(hullNow, hullAsset->vertices()), 0.2f);  // it did dent, only not down
}

// The rim of a dent meets the untouched body without a step: a vertex at deformRadius stays,
// and one just inside moves by the push (impact and jitter) times the falloff there, which is
// almost nothing.
TEST_F(CarDamageCharpTest, AVertexAtDeformRadiusStaysAndOneJustInsideBarelyMoves) {
    auto edge = std::make_shared<Mesh>("edge");
    edge->SetVertices({{1, 0, 0}, {0, 0, -1}, {0.999f, 0, 0}, {0, 0, 3}});
    edge->SetTriangles({0, 1, 2, 1, 2, 3});
    panelAsset = edge;
    Build([](CarDamageCharp& d) { d.DeformColliders.clear(); });
    // Straight on: an impact of 0.3, within maxDeform. The hit draws its jitter once.
    engine.random().Seed(9);
    Random replay(9);
    const Vector3 push = Vector3(0, 0, -0.3f) + replay.OnUnitSphere() * damage->deformNoise;
    Strike({0, 0, -30}, {Middle()});
    const auto& now = panel->mesh->vertices();
    EXPECT_EQ(now[0], Vector3(1, 0, 0));
    EXPECT_EQ(now[1], Vector3(0, 0, -1));
    EXPECT_EQ(now[3], Vector3(0, 0, 3));
    const Vector3 moved = now[2] - Vector3(0.999f, 0, 0);
    EXPECT_GT(glm::length(moved), 0.0f);
    EXPECT_LT(glm::length(moved), 1e-5f);
    EXPECT_NEAR(glm::length(moved - push * DentFalloff(0.999f)), 0.0f, 2e-7f);
}

TEST_F(CarDamageCharpTest, TheImpactPushesInTheCarsFrameAndFadesSmoothlyWithDistance) {
    Build([](CarDamageCharp& d) {
        d.deformNoise = 0.0f;
        d.DeformNodes.clear();
        d.DeformColliders.clear();
    });
    // The car turned a quarter to the left: a hit along world +X comes along its +Z.
    car->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    const Vector3 contact = car->transform().TransformPoint({0, 0.5f, 0});
    Strike({20, -20, 0}, {OnHull(contact)});

    // The vertex at the contact takes the whole impact, 0.1 × 0.1 of the relative velocity;
    // one 0.4 away takes (1 - 0.4²)² of it, and one 0.8 away (1 - 0.8²)².
    const auto& now = panel->mesh->vertices();
    const auto& rest = panelAsset->vertices();
    const Vector3 impact(0, -0.2f, 0.2f);
    const size_t middle = 10 * 21 + 10;
    ASSERT_LT(glm::length(rest[middle]), 1e-5f);
    EXPECT_NEAR(glm::length(now[middle] - impact), 0.0f, 1e-5f);
    struct Aside {
        size_t index;
        float distance, share;
    };
    for (const Aside& aside :
         {Aside{middle + 2, 0.4f, 0.7056f}, Aside{middle + 4, 0.8f, 0.1296f}}) {
        ASSERT_NEAR(glm::length(rest[aside.index]), aside.distance, 1e-5f);
        EXPECT_NEAR(DentFalloff(aside.distance), aside.share, 1e-6f);
        EXPECT_NEAR(glm::length(now[aside.index] - rest[aside.index] - impact * aside.share), 0.0f,
                    1e-5f)
            << aside.distance;
    }
    // Normals and bounds follow the dent.
    EXPECT_NEAR(panel->mesh->bounds().min().y, -0.2f, 1e-5f);
    float lowestUp = 1.0f;
    for (const Vector3& n : panel->mesh->normals()) lowestUp = std::min(lowestUp, n.y);
    EXPECT_LT(lowestUp, 0.99f);
}

// Blows piled on one spot, each where the dented surface now is, deepen it to maxDeform and no
// further, into a smooth bowl: nowhere deeper than maxDeform times the falloff at that distance,
// shallower the farther out, and no edge squashed or torn.
TEST_F(CarDamageCharpTest, BlowsPiledOnOneSpotDeepenItIntoASmoothBowlNotACliff) {
    Build([](CarDamageCharp& d) {
        d.deformNoise = 0.0f;
        d.DeformNodes.clear();
    });
    const size_t middle = 10 * 21 + 10;
    for (int i = 0; i < 50; ++i) {
        const Vector3 at = panel->transform().TransformPoint(panel->mesh->vertices()[middle]);
        Strike({0, -40, 0}, {OnHull(at)});
    }
    const auto& now = panel->mesh->vertices();
    const auto& rest = panelAsset->vertices();
    const float deepest = rest[middle].y - now[middle].y;
    EXPECT_NEAR(deepest, damage->maxDeform, 1e-3f);
    float previous = deepest;
    for (size_t k = middle + 1; k < middle + 11; ++k) {  // along the row outwards
        const float depth = rest[k].y - now[k].y;
        const float distance = glm::length(rest[k] - rest[middle]);
        EXPECT_LE(depth, damage->maxDeform * DentFalloff(distance) + 1e-4f) << distance;
        EXPECT_LE(depth, previous + 1e-6f) << distance;
        previous = depth;
    }
    EXPECT_GT(rest[middle + 3].y - now[middle + 3].y, 0.1f);  // a bowl, not a pit
    const wreck::Shape shape = wreck::Measure(*panel->mesh, rest);
    EXPECT_GE(shape.leastStretch, 0.25f);
    EXPECT_LE(shape.mostStretch, 2.5f);
    EXPECT_EQ(shape.folded, 0);
}

// A box is shaded flat: each of its corners is three vertices, one per face. However it is
// struck, the three move as one and the box stays closed.
TEST_F(CarDamageCharpTest, CopiesOfAVertexMoveAsOneSoSeamsStayShut) {
    panelAsset = MeshBuilders::Box({1.6f, 0.8f, 2.4f});
    Build([](CarDamageCharp& d) { d.DeformColliders.clear(); });
    const std::vector<Vector3> rest = panelAsset->vertices();
    std::mt19937 draw(4);
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        const Vector3 side = glm::normalize(Vector3(across(draw), across(draw), across(draw)));
        const Vector3 at = panel->transform().TransformPoint(side * 0.8f);
        Strike(-side * 30.0f, {OnHull(at)});
    }
    const wreck::Shape shape = wreck::Measure(*panel->mesh, rest);
    EXPECT_GT(shape.farthest, 0.2f);
    EXPECT_EQ(shape.seamGap, 0.0f);
    EXPECT_EQ(shape.folded, 0);
}

// A sideways blow so hard that the panel, pushed along itself, would be squashed to under a
// quarter of its length is taken in part: the largest share of its push (a half, a quarter,
// an eighth) that leaves every edge at least a quarter long. The hull takes the same share, so
// body and hull keep the same shape.
TEST_F(CarDamageCharpTest, ABlowTheBodyCannotTakeWholeIsTakenInPartByBodyAndHullAlike) {
    Build([](CarDamageCharp& d) {
        d.deformNoise = 0.0f;
        d.DeformNodes.clear();
    });
    // Between two columns of the panel, so that one cell spans the steepest part of the dent.
    const Vector3 contact(0.1f, 0.5f, 0.0f);
    Strike({100, 0, 0}, {OnHull(contact)});

    const float share = 0.25f;
    const Vector3 push(1, 0, 0);  // 0.01 of the relative velocity
    const auto& now = panel->mesh->vertices();
    const auto& rest = panelAsset->vertices();
    const Vector3 point = panel->transform().InverseTransformPoint(contact);
    for (size_t k = 0; k < rest.size(); ++k) {
        const Vector3 expected = push * share * DentFalloff(glm::length(rest[k] - point));
        ASSERT_NEAR(glm::length(now[k] - rest[k] - expected), 0.0f, 1e-5f) << k;
    }
    EXPECT_GE(wreck::Measure(*panel->mesh, rest).leastStretch, 0.25f);
    // The hull's top, 0.1 from the contact.
    const auto& hullNow = hull->sharedMesh()->vertices();
    const auto& hullRest = hullAsset->vertices();
    size_t top = 0;
    for (size_t k = 0; k < hullRest.size(); ++k) {
        if (hullRest[k].y > hullRest[top].y) top = k;
    }
    EXPECT_NEAR(glm::length(hullNow[top] - hullRest[top] - push * share * DentFalloff(0.1f)), 0.0f,
                1e-5f);
}

// The hull is copied once, at the first dent, and reshaped in place after that; the physics
// world collides with the dented shape from the next step on.
TEST_F(CarDamageCharpTest, TheHullIsCopiedOnceThenReshapedAndCollidedWithAsDented) {
    Build([](CarDamageCharp& d) { d.deformNoise = 0.0f; });
    engine.Frame(0.02f);
    auto topSeen = [&] {
        RaycastHit hit;
        EXPECT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, hit));
        return hit.point.y;
    };
    const float before = topSeen();
    EXPECT_NEAR(before, 0.5f, 0.05f);

    Strike({0, -40, 0}, {Middle()});
    const Mesh* copy = hull->sharedMesh().get();
    ASSERT_NE(copy, hullAsset.get());
    const uint64_t version = copy->version();
    Strike({0, -40, 0}, {OnHull({0.3f, 0.4f, 0.0f})});
    EXPECT_EQ(hull->sharedMesh().get(), copy);
    EXPECT_GT(copy->version(), version);

    engine.Frame(0.02f);
    EXPECT_LT(topSeen(), before - 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Node twists

struct TwistCase {
    float step;
    float max;
};

class NodeTwistTest : public ::testing::TestWithParam<TwistCase>, public DentRig {};

// With the generator seeded before each hit, the same seed replays the two draws the hit
// makes for a node at the contact: its jitter, then its twist.
TEST_P(NodeTwistTest, EachAngleMovesByTheTwistClampedToMaxNodeRotation) {
    const TwistCase c = GetParam();
    const Vector3 atContact(0, 0.5f, 0);  // full strength
    const Vector3 rest(10, 20, 30);
    Build([&](CarDamageCharp& d) {
        d.DeformMeshes.clear();
        d.DeformColliders.clear();
        d.DeformNodes = {hood};
        d.maxNodeRotationStep = c.step;
        d.maxNodeRotation = c.max;
        hood->transform().SetLocalPosition(atContact);
        SetLocalEulerAngles(hood->transform(), rest);
    });

    // The hood was twisted since it was made: the clamp is about where a hit finds it.
    const Vector3 twisted = rest + Vector3(30, 40, 35);
    SetLocalEulerAngles(hood->transform(), twisted);
    float largest = 0.0f;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        const Vector3 before = CarDamageCharp::AnglesToVector(LocalEulerAngles(hood->transform()));
        engine.random().Seed(seed);
        Random replay(seed);
        replay.OnUnitSphere();  // the jitter
        const Vector3 twist = replay.OnUnitSphere() * c.step;
        const Vector3 expected = glm::clamp(before + twist, before - c.max, before + c.max);

        Strike({0, 0, -1.5f}, {Middle()});
        const Vector3 after = CarDamageCharp::AnglesToVector(LocalEulerAngles(hood->transform()));
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_NEAR(after[axis], expected[axis], 2e-3f) << "seed " << seed << " axis " << axis;
            const float change = std::abs(after[axis] - before[axis]);
            ASSERT_LE(change, c.max + 2e-3f);
            if (c.step < c.max) {
                ASSERT_NEAR(after[axis], before[axis] + twist[axis], 2e-3f);
            }
            largest = std::max(largest, change);
        }
        hood->transform().SetLocalPosition(atContact);
        SetLocalEulerAngles(hood->transform(), twisted);
    }
    // A step above the limit does reach it: the clamp bites.
    if (c.step > c.max) {
        EXPECT_NEAR(largest, c.max, 2e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(CarDamageCharp, NodeTwistTest,
                         ::testing::Values(TwistCase{10.0f, 14.0f}, TwistCase{30.0f, 14.0f}));

// A node within the twist radius but outside the move radius is twisted with no strength: it
// keeps its angles and place, and counts as handled, so a later contact of the same hit right
// on it leaves it too.
TEST_F(CarDamageCharpTest, ANodeTwistedWithNoStrengthStillCountsAsHandled) {
    Build([&](CarDamageCharp& d) {
        d.deformRadius = 0.2f;
        d.deformNodeRadius = 0.5f;
        d.DeformMeshes.clear();
        d.DeformColliders.clear();
        SetLocalEulerAngles(hood->transform(), {10, 200, 30});
    });
    const Vector3 position = hood->transform().localPosition();
    const ContactPoint nearby = Middle();  // 0.3 from the hood
    const ContactPoint onIt = OnHull(hood->transform().position());

    Strike({0, 0, -30}, {nearby, onIt});
    EXPECT_EQ(hood->transform().localPosition(), position);
    const Vector3 angles = CarDamageCharp::AnglesToVector(LocalEulerAngles(hood->transform()));
    EXPECT_NEAR(angles.x, 10.0f, 1e-3f);
    EXPECT_NEAR(angles.y, -160.0f, 1e-3f);
    EXPECT_NEAR(angles.z, 30.0f, 1e-3f);

    Strike({0, 0, -30}, {onIt, nearby});  // the other way round it moves
    EXPECT_NE(hood->transform().localPosition(), position);
}

TEST(CarDamageCharpAngles, AnglesAbove180CountBackwards) {
    const Vector3 mapped = CarDamageCharp::AnglesToVector({180.0f, 180.5f, 359.0f});
    EXPECT_EQ(mapped, Vector3(180.0f, -179.5f, -1.0f));
    EXPECT_EQ(CarDamageCharp::AnglesToVector({0.0f, 90.0f, 179.0f}), Vector3(0.0f, 90.0f, 179.0f));
}

TEST(CarDamageCharpAngles, LocalAnglesReadBackWhatWasSetWithinAFullTurn) {
    Engine engine;
    Transform& t = engine.CreateObject("node")->transform();
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-45, 170, -120}, {80, -90, 359}};
    for (const Vector3& angles : cases) {
        SetLocalEulerAngles(t, angles);
        const Vector3 read = LocalEulerAngles(t);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(read[axis], 0.0f);
            EXPECT_LT(read[axis], 360.0f);
            const float wrapped = std::fmod(angles[axis] + 720.0f, 360.0f);
            EXPECT_NEAR(read[axis], wrapped, 2e-3f)
                << angles.x << " " << angles.y << " " << angles.z << " axis " << axis;
        }
    }
    // Yaw alone is a turn about up; pitch tips the nose down (towards -Y) as it grows.
    SetLocalEulerAngles(t, {0, 90, 0});
    EXPECT_NEAR(glm::length(t.localRotation() * Vector3(0, 0, 1) - Vector3(1, 0, 0)), 0, 1e-5f);
    SetLocalEulerAngles(t, {30, 0, 0});
    EXPECT_LT((t.localRotation() * Vector3(0, 0, 1)).y, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The rigid body and the lists

TEST_F(CarDamageCharpTest, ReshapingTheHullKeepsTheCentreOfMass) {
    Build();
    engine.Frame(0.02f);
    const Vector3 centre = body->centerOfMass();
    // Hard from the side, at the top of the hull: the hull's top half leans over.
    Strike({-80, 0, 0}, {Middle()});
    ASSERT_NE(hull->sharedMesh(), hullAsset);
    engine.Frame(0.02f);
    EXPECT_NEAR(glm::length(body->centerOfMass() - centre), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(body->worldCenterOfMass() - car->transform().TransformPoint(centre)),
                0.0f, 1e-4f);

    // Left to itself, a body would have moved its centre with the dent.
    auto centreOfABodyWith = [&](std::shared_ptr<Mesh> shape) {
        GameObject* probe = engine.CreateObject("probe");
        probe->transform().SetPosition({0, 0, -20});
        auto* probeBody = probe->AddComponent<Rigidbody>();
        probeBody->SetUseGravity(false);
        probe->AddComponent<MeshCollider>()->SetSharedMesh(std::move(shape));
        return probeBody->centerOfMass();
    };
    EXPECT_GT(glm::length(centreOfABodyWith(hull->sharedMesh()) - centreOfABodyWith(hullAsset)),
              0.01f);
}

struct ListsCase {
    bool meshes, colliders, nodes;
};

class DentListsTest : public ::testing::TestWithParam<ListsCase>, public DentRig {};

TEST_P(DentListsTest, AnEmptyListSkipsItsPartOnly) {
    const ListsCase c = GetParam();
    Build([&](CarDamageCharp& d) {
        if (!c.meshes) d.DeformMeshes.clear();
        if (!c.colliders) d.DeformColliders.clear();
        if (!c.nodes) d.DeformNodes.clear();
    });
    const Shape before = Take();
    Strike({0, 0, -30}, {Middle()});
    const Shape after = Take();
    EXPECT_EQ(after.panel != before.panel, c.meshes);
    EXPECT_EQ(after.hullMesh != before.hullMesh, c.colliders);
    EXPECT_EQ(after.hood != before.hood, c.nodes);
    // Without collision meshes to reshape, the centre of mass is left to the body.
    EXPECT_EQ(body->centerOfMassIsSet(), c.colliders);
}

INSTANTIATE_TEST_SUITE_P(CarDamageCharp, DentListsTest,
                         ::testing::Values(ListsCase{false, true, true},
                                           ListsCase{true, false, true},
                                           ListsCase{true, true, false},
                                           ListsCase{false, false, false}));

TEST_F(CarDamageCharpTest, PartsThatLeftTheCarAreNotMovedAsIfTheyWereOnIt) {
    Build();
    engine.Frame(0.02f);
    // Far from where the car was made, the hood comes off and lands beside the contact.
    car->transform().SetPosition({100, 0, 0});
    hood->transform().SetParent(nullptr, true);
    const Vector3 hoodAt = car->transform().TransformPoint({0, 0.5f, 0});
    hood->transform().SetPosition(hoodAt);
    Strike({0, 0, -60}, {OnHull(hoodAt)});
    EXPECT_EQ(hood->transform().position(), hoodAt);
    EXPECT_NE(panel->mesh->vertices(), panelAsset->vertices());
}

TEST_F(CarDamageCharpTest, ListedThingsThatAreGoneAreSkipped) {
    Build();
    engine.Destroy(door);
    engine.Destroy(&panel->gameObject());
    engine.Frame(0.02f);
    const Vector3 hood0 = hood->transform().localPosition();
    Strike({0, 0, -30}, {Middle(), OnHull({1.5f, 0.5f, 0})});
    EXPECT_NE(hood->transform().localPosition(), hood0);
}

// ---------------------------------------------------------------------------------------------
// Through the physics world

namespace {

struct Rammer : DentRig {
    GameObject* Launch(const char* tag, float speed) {
        GameObject* box = engine.CreateObject("rammer");
        box->SetTag(tag);
        box->transform().SetPosition({-4, 0, 0});
        auto* rb = box->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetMass(50.0f);
        rb->SetVelocity({speed, 0, 0});
        box->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f));
        return box;
    }
    // Runs until something touches the car; the contacts it reported.
    struct Seen : Component {
        std::vector<Collision> collisions;
        void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
    };
};

struct CarDamageCharpContactTest : ::testing::Test, Rammer {};

}  // namespace

TEST_F(CarDamageCharpContactTest, ABoxDrivenIntoTheCarDentsItWhereItStruck) {
    Build();
    auto* seen = car->AddComponent<Seen>();
    Launch("Untagged", 15.0f);
    for (int i = 0; i < 60 && seen->collisions.empty(); ++i) engine.Frame(0.02f);
    ASSERT_EQ(seen->collisions.size(), 1u);
    const Collision& hit = seen->collisions[0];
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_EQ(hit.contacts[0].thisCollider, hull);

    // Moved within the radius of the first contact (as the panel was at that moment, which is
    // close to where it is now) and nowhere else; pushed on along the box's way, +X.
    const Vector3 contact = panel->transform().InverseTransformPoint(hit.contacts[0].point);
    const auto& now = panel->mesh->vertices();
    const auto& rest = panelAsset->vertices();
    int moved = 0;
    for (size_t k = 0; k < now.size(); ++k) {
        const float distance = glm::length(rest[k] - contact);
        if (distance > damage->deformRadius + 0.05f) {
            ASSERT_EQ(now[k], rest[k]) << k;
        } else if (distance < damage->deformRadius - 0.05f && now[k] != rest[k]) {
            ++moved;
        }
    }
    EXPECT_GT(moved, 20);
    EXPECT_NE(hull->sharedMesh(), hullAsset);
}

TEST_F(CarDamageCharpContactTest, ARocketDrivenIntoTheCarLeavesItWhole) {
    Build();
    auto* seen = car->AddComponent<Seen>();
    Launch("rocket", 40.0f);
    for (int i = 0; i < 60 && seen->collisions.empty(); ++i) engine.Frame(0.02f);
    ASSERT_EQ(seen->collisions.size(), 1u);
    EXPECT_EQ(panel->mesh->vertices(), panelAsset->vertices());
    EXPECT_EQ(hull->sharedMesh(), hullAsset);
}
