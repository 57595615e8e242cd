// What a car meets off the road: death triggers that catch every fall, and crate stacks that
// stand until a car smashes through them.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "tests/game/tracks/TrackTestSupport.h"

using namespace engine;

namespace {

struct FallCase {
    int track;
    const char* trigger;  // the volume a car dropped over it must die in
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. It makes a failing case print its trigger's name instead of raw bytes.
void PrintTo(const FallCase& c, std::ostream* out) {
    *out << c.trigger;
}

class TrackFallTest : public ::testing::TestWithParam<FallCase> {};

// Returns null when no death trigger has exactly this name, so a caller must check before using
// the result.
const Transform* Named(const TrackWorld& world, const std::string& name) {
    for (const Transform* volume : world.deathTriggers) {
        if (volume->gameObject().name() == name) return volume;
    }
    return nullptr;
}

TEST_P(TrackFallTest, ACarDroppedOverAHazardDiesInIt) {
    tracktest::TrackScene scene(GetParam().track);
    const Transform* volume = Named(scene.world, GetParam().trigger);
    ASSERT_NE(volume, nullptr);
    // The volume's position is its centre, so half its height leads to the top. A box 4 high
    // centred at y = -10 has its top at -8, and the car starts 6 above that, at -2.
    const float top =
        volume->position().y + volume->gameObject().GetComponent<BoxCollider>()->size().y * 0.5f;
    const Vector3 above(volume->position().x, top + 6.0f, volume->position().z);
    GameObject* car = scene.engine.Instantiate("car1prefab", above, IdentityRotation());
    ASSERT_NE(car, nullptr);
    auto* fall = car->AddComponent<tracktest::LapRecorder>();
    scene.Run(8.0f, [&] { return fall->died; });
    EXPECT_TRUE(fall->died);
    // Dying is not enough: the car must die in the named volume, so one that ends in a different
    // trigger fails.
    EXPECT_EQ(fall->diedIn, GetParam().trigger);
}

INSTANTIATE_TEST_SUITE_P(Hazards, TrackFallTest,
                         ::testing::Values(FallCase{0, "Sea"}, FallCase{1, "Gully"},
                                           FallCase{3, "PitHole"}),
                         [](const auto& info) { return std::string(info.param.trigger); });

// The open edges: no invisible wall stands where the road has none. A car on the road there,
// turned towards the hazard at full throttle, ends in it.
struct EdgeCase {
    int track;
    const char* trigger;
    Vector3 near;     // the road stretch to start from: the waypoint nearest this point
    // Need not have length 1, since the test normalises it: {0.15, 0, 1} becomes about {0.148, 0,
    // 0.989}.
    Vector3 towards;  // the way over the edge
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.trigger;
}

class TrackEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TrackEdgeTest, DrivingOverTheOpenEdgeEndsInTheHazard) {
    tracktest::TrackScene scene(GetParam().track);
    const Transform* start = scene.world.waypoints.front();
    for (const Transform* waypoint : scene.world.waypoints) {
        // Keeps the nearest waypoint seen so far. The search starts from the first one, so the
        // track must have at least one, and on equal distances the earlier stays.
        if (glm::length(waypoint->position() - GetParam().near) <
            glm::length(start->position() - GetParam().near)) {
            start = waypoint;
        }
    }
    const Vector3 heading = glm::normalize(GetParam().towards);
    GameObject* car =
        scene.engine.Instantiate("car1prefab", start->position() - Vector3(0, 0.45f, 0),
                                 glm::quatLookAtLH(heading, Vector3(0, 1, 0)));
    auto* controller = car->GetComponent<VehicleController>();
    // Hands the inputs to the test, which holds full throttle and never steers; the car leaves the
    // road only because of the way it was turned at the start.
    controller->externalController = true;
    controller->gasInput = 1.0f;
    auto* fall = car->AddComponent<tracktest::LapRecorder>();
    scene.Run(10.0f, [&] { return fall->died; });
    EXPECT_EQ(fall->diedIn, GetParam().trigger);
}

INSTANTIATE_TEST_SUITE_P(
    OpenEdges, TrackEdgeTest,
    ::testing::Values(EdgeCase{0, "Sea", {-20, 0, 150}, {0, 0, 1}},       // the quay, north
                      EdgeCase{1, "Gully", {0, 7, 139}, {0.15f, 0, 1}}),  // the ledge, north
    [](const auto& info) { return std::string(info.param.trigger); });

TEST(TrackFall, ACarFallingOutsideEveryWorldMeetsTheAbyss) {
    for (const int track : {0, 1, 2, 3}) {
        SCOPED_TRACE(track);
        tracktest::TrackScene scene(track);
        // A point 1500 out along both axes, away from each track's own ground and hazards, so
        // nothing but the outermost trigger can catch the fall.
        GameObject* car =
            scene.engine.Instantiate("car1prefab", {1500.0f, 5.0f, -1500.0f}, IdentityRotation());
        auto* fall = car->AddComponent<tracktest::LapRecorder>();
        scene.Run(10.0f, [&] { return fall->died; });
        EXPECT_EQ(fall->diedIn, "Abyss");
    }
}

// The Scrapyard Bowl's crate stacks: still until hit, scattered by a car at speed.
class CrateStackTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so crates scattered in one test stand again
    // in the next.
    tracktest::TrackScene scene{2};

    // The crates standing within a distance of a point (measured across the floor).
    std::vector<GameObject*> StackNear(const Vector3& point, float within) {
        std::vector<GameObject*> stack;
        for (GameObject* block : scene.world.blocks) {
            const Vector3 d = block->transform().position() - point;
            // Height is left out so that the upper crates of a stack count as well. A crate at an
            // offset of (1, 3, 2) is about 2.24 away across the floor and lies within 3, although
            // its full distance is about 3.74.
            if (std::hypot(d.x, d.z) < within) stack.push_back(block);
        }
        return stack;
    }
};

TEST_F(CrateStackTest, StacksStandStillUntilSomethingHitsThem) {
    // Without any crates the loop below would check nothing and pass.
    ASSERT_FALSE(scene.world.blocks.empty());
    std::vector<Vector3> placed;
    for (GameObject* block : scene.world.blocks) placed.push_back(block->transform().position());
    // The condition never holds, so the full five seconds are simulated.
    scene.Run(5.0f, [] { return false; });
    for (size_t i = 0; i < placed.size(); ++i) {
        // Allows for slight settling under gravity, but not for a crate that slides or falls.
        EXPECT_LT(glm::length(scene.world.blocks[i]->transform().position() - placed[i]), 0.05f)
            << scene.world.blocks[i]->name();
    }
}

TEST_F(CrateStackTest, ACarAtSpeedSmashesThroughAStack) {
    const Vector3 first = scene.world.blocks.front()->transform().position();
    const std::vector<GameObject*> stack = StackNear(first, 3.0f);
    ASSERT_GE(stack.size(), 9u);
    Vector3 middle(0.0f);
    for (GameObject* block : stack) middle += block->transform().position();
    middle /= static_cast<float>(stack.size());
    // The average height lies somewhere up the stack; the run-up is measured from floor level, so
    // it is set to 0.
    middle.y = 0.0f;
    // Kept in the same order as the stack, because the two are compared index by index after the
    // crash.
    std::vector<Vector3> placed;
    for (GameObject* block : stack) placed.push_back(block->transform().position());

    // Straight at the stack from 30 m, from a side with a clear run up to it.
    PhysicsWorld& physics = PhysicsWorld::Of(scene.engine);
    // A zero heading means that no side has been found yet, which the assertion after the loop
    // relies on.
    Vector3 heading(0.0f), start(0.0f);
    for (const Vector3 way :
         {Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)}) {
        const Vector3 from = middle - way * 30.0f;
        RaycastHit ahead, below;
        // The ray starts 30 m short of the middle and reaches 10 m beyond it. For the way (1, 0,
        // 0) it starts at x - 30 and looks along +x. What it meets first must have a rigidbody, as
        // the crates do; a fixed obstacle rules the side out.
        if (!physics.Raycast(from + Vector3(0, 0.8f, 0), way, 40.0f, ahead)) continue;
        if (!ahead.rigidbody) continue;  // a wall or a heap first
        // Looks for ground from 1 m above the start to 1 m below it, so the car is not placed over
        // a hole.
        if (!physics.Raycast(from + Vector3(0, 1, 0), Vector3(0, -1, 0), 2.0f, below)) continue;
        heading = way;
        start = from;
        break;
    }
    ASSERT_NE(heading, Vector3(0.0f)) << "no clear run up to the stack";
    GameObject* car =
        scene.engine.Instantiate("car1prefab", start + Vector3(0, 0.05f, 0),
                                 glm::quatLookAtLH(heading, Vector3(0.0f, 1.0f, 0.0f)));
    auto* controller = car->GetComponent<VehicleController>();
    controller->externalController = true;
    controller->gasInput = 1.0f;
    auto* body = car->GetComponent<Rigidbody>();
    float speedAtStack = 0.0f;
    const float seconds = scene.Run(12.0f, [&] {
        // Signed distance along the run: about -30 at the start, 0 level with the stack's middle,
        // positive beyond it. Sideways drift does not count.
        const float along = glm::dot(body->position() - middle, heading);
        // Takes the speed once, at the first step within 3 m of the middle, before the crash has
        // slowed the car much further. Zero marks that it has not been taken yet.
        if (along > -3.0f && speedAtStack == 0.0f) speedAtStack = controller->speed();
        return along > 6.0f;
    });
    // The run also ends at its time limit, so the distance is checked again to tell a car that got
    // through from one that stopped in the crates.
    EXPECT_GT(glm::dot(body->position() - middle, heading), 6.0f)
        << "stuck in the stack after " << seconds << " s";
    EXPECT_GT(speedAtStack, 40.0f);
    int scattered = 0;
    for (size_t i = 0; i < stack.size(); ++i) {
        // The comparison adds 1 for a crate moved by more than a metre and 0 otherwise. At least
        // five of the nine or more crates must have moved that far.
        scattered += glm::length(stack[i]->transform().position() - placed[i]) > 1.0f;
    }
    EXPECT_GE(scattered, 5);
}

}  // namespace
