/*
 * Runs small scenes through the physics world and compares where bodies end up with values worked
 * out by hand. A collider belongs to the nearest Rigidbody on its own object or above it, and is
 * static when there is none. New bodies are built at the next step or query or by SyncTransforms,
 * so tests call one of these before counting them, while deactivating or destroying an object
 * takes its body out at once. The shared fixture supplies the engine, the world and helpers such
 * as Ground, Box and Simulate. A frame of 0.02 s is one physics step.
 */
#include <cmath>
#include <functional>

#include "engine/physics/CapsuleCollider.h"
#include "tests/engine/PhysicsTestSupport.h"

using namespace engine;
using physics_test::PhysicsScene;
using physics_test::PhysicsTest;

namespace {

// One shape to drop: make builds it in the given scene and returns the object whose height is
// checked.
struct RestCase {
    const char* name;
    std::function<GameObject*(PhysicsScene&)> make;
    float restingHeight;  // of the object's origin
};

}  // namespace

TEST(Physics, BodiesFallOntoStaticGroundAndRestOnTheirShapes) {
    // The ground's top is at y = 0, so an object comes to rest as high as its origin lies above
    // the shape's lowest point. With the centre raised by 1, a unit box has its bottom 0.5 above
    // the origin, and the origin sinks to -0.5. Scaling by 2 doubles the half-height from 0.5 to
    // 1.
    const RestCase cases[] = {
        {"unit box", [](PhysicsScene& t) { return t.Box("b", Vector3(0, 3, 0)); }, 0.5f},
        {"flat box",
         [](PhysicsScene& t) { return t.Box("b", Vector3(0, 3, 0), Vector3(2, 0.5f, 2)); }, 0.25f},
        {"ball", [](PhysicsScene& t) { return t.Ball("b", Vector3(0, 3, 0), 0.3f); }, 0.3f},
        {"box offset from its origin",
         [](PhysicsScene& t) {
             GameObject* b = t.Box("b", Vector3(0, 3, 0));
             b->GetComponent<BoxCollider>()->SetCenter(Vector3(0, 1, 0));
             return b;
         },
         -0.5f},
        {"scaled object",
         [](PhysicsScene& t) {
             GameObject* b = t.Box("b", Vector3(0, 3, 0));
             b->transform().SetLocalScale(Vector3(2.0f));
             return b;
         },
         1.0f},
        {"upright capsule",
         [](PhysicsScene& t) {
             GameObject* c = t.engine.CreateObject("c");
             c->transform().SetPosition(Vector3(0, 3, 0));
             // Left free to turn, a capsule on its round end could topple and rest on its side at
             // 0.25 instead of 1.
             c->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
             auto* capsule = c->AddComponent<CapsuleCollider>();
             capsule->SetRadius(0.25f);
             capsule->SetHeight(2.0f);
             return c;
         },
         1.0f},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that no earlier body lies in the way.
        PhysicsScene t;
        t.Ground();
        GameObject* body = c.make(t);
        t.Simulate(3.0f);
        EXPECT_NEAR(body->transform().position().y, c.restingHeight, 0.02f);
        // The height alone could be that of a body passing through; the low speed shows that it
        // rests there.
        EXPECT_LT(glm::length(body->GetComponent<Rigidbody>()->velocity()), 0.05f);
    }
}

TEST_F(PhysicsTest, BallRollsWithoutSlipping) {
    Ground();
    GameObject* ball = Ball("ball", Vector3(0, 0.5f, 0), 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetAngularDrag(0.0f);
    // The ball starts out sliding without spin, and friction trades speed for spin until the two
    // match. A solid ball with no other losses keeps 5/7 of its speed, here about 2.1, well above
    // the bound of 1. Angular drag is off above because it would brake the spin and upset that
    // match.
    rb->SetVelocity(Vector3(3, 0, 0));
    Simulate(2.0f);
    const Vector3 v = rb->velocity();
    const Vector3 w = rb->angularVelocity();
    EXPECT_GT(ball->transform().position().x, 2.0f);
    EXPECT_GT(v.x, 1.0f);
    // Rolling along +X turns about -Z at v / r.
    EXPECT_NEAR(w.z, -v.x / 0.5f, 0.1f * v.x / 0.5f);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NE(ball->transform().rotation(), IdentityRotation());
}

TEST_F(PhysicsTest, ChildCollidersFormOneCompoundBody) {
    Ground();
    GameObject* car = engine.CreateObject("car");
    car->transform().SetPosition(Vector3(0, 2, 0));
    auto* rb = car->AddComponent<Rigidbody>();
    GameObject* left = engine.CreateObject("left", &car->transform());
    left->transform().SetLocalPosition(Vector3(-1, 0, 0));
    auto* leftBox = left->AddComponent<BoxCollider>();
    GameObject* right = engine.CreateObject("right", &car->transform());
    right->transform().SetLocalPosition(Vector3(1, 0, 0));
    auto* rightBox = right->AddComponent<BoxCollider>();

    EXPECT_EQ(world.bodyCount(), 0);  // built at the first step or query
    world.SyncTransforms();
    // The two boxes share the car's body, so they add one to the count and not two.
    EXPECT_EQ(world.bodyCount(), 2);  // the ground and the car
    EXPECT_EQ(leftBox->attachedRigidbody(), rb);
    EXPECT_EQ(rightBox->attachedRigidbody(), rb);

    Simulate(3.0f);
    // Both ends hold it up, level, with the children where they were on it.
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(left->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(right->transform().position().y, 0.5f, 0.02f);
    // The gap is the difference of the local offsets, 1 and -1, which the fall must not change.
    EXPECT_NEAR(right->transform().position().x - left->transform().position().x, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, CentreOfMassFollowsTheCollidersUntilSet) {
    GameObject* body = engine.CreateObject("body");
    auto* rb = body->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    GameObject* big = engine.CreateObject("big", &body->transform());
    big->transform().SetLocalPosition(Vector3(-1, 0, 0));
    auto* bigBox = big->AddComponent<BoxCollider>();
    bigBox->SetSize(Vector3(2.0f));  // volume 8
    GameObject* small = engine.CreateObject("small", &body->transform());
    small->transform().SetLocalPosition(Vector3(1, 0, 0));
    small->AddComponent<BoxCollider>();  // volume 1

    // Weighted by volume: (8 × -1 + 1 × 1) / 9 ≈ -0.78. No step has run yet, so the centre has to
    // be worked out from the colliders when it is asked for.
    EXPECT_NEAR(rb->centerOfMass().x, (-8.0f + 1.0f) / 9.0f, 1e-4f);

    // A set centre stays where it was put when the shapes change (a dent must not move it).
    const Vector3 set(0.25f, -0.1f, 0.0f);
    rb->SetCenterOfMass(set);
    bigBox->SetSize(Vector3(1.0f));
    Simulate(0.1f);
    EXPECT_EQ(rb->centerOfMass(), set);
    // The centre is given in the body's local space, so its world position has to follow from the
    // transform.
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - body->transform().TransformPoint(set)), 0.0f,
                1e-4f);
    // Back to the computed centre: equal volumes at -1 and 1 balance at 0. A result of -0.78 would
    // mean that the size change made in the meantime was lost.
    rb->ResetCenterOfMass();
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);  // two unit boxes now
}

TEST_F(PhysicsTest, CollidersJoinTheNearestRigidbodyAboveThem) {
    GameObject* car = Box("car", Vector3(0, 5, 0));
    GameObject* door = engine.CreateObject("door", &car->transform());
    auto* doorBody = door->AddComponent<Rigidbody>();
    auto* doorBox = door->AddComponent<BoxCollider>();
    GameObject* handle = engine.CreateObject("handle", &door->transform());
    auto* handleBox = handle->AddComponent<BoxCollider>();
    // The search upward stops at the first Rigidbody, so the door's own body cuts the door and its
    // handle off from the car.
    EXPECT_EQ(doorBox->attachedRigidbody(), doorBody);
    EXPECT_EQ(handleBox->attachedRigidbody(), doorBody);
    EXPECT_EQ(car->GetComponent<BoxCollider>()->attachedRigidbody(),
              car->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, MovingAChildColliderMovesItsPartOfTheBody) {
    GameObject* car = Box("car", Vector3(0, 5, 0));
    car->GetComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* mirror = engine.CreateObject("mirror", &car->transform());
    mirror->transform().SetLocalPosition(Vector3(2, 0, 0));
    mirror->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f));
    RaycastHit hit;
    // The ray falls from y = 10 to y = 0 and meets the mirror at y = 5. No step has run, so the
    // query itself has to build the body first.
    ASSERT_TRUE(world.Raycast(Vector3(2, 10, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.gameObject(), mirror);

    mirror->transform().SetLocalPosition(Vector3(4, 0, 0));  // game code bends it out
    Simulate(0.02f);
    // Nothing is left at x = 2: the car's box ends at 0.5, and the mirror, 0.5 wide, now covers
    // 3.75 to 4.25.
    EXPECT_FALSE(world.Raycast(Vector3(2, 10, 0), Vector3(0, -1, 0), 10.0f, hit));
    ASSERT_TRUE(world.Raycast(Vector3(4, 10, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.gameObject(), mirror);
    // The hit names the child that carries the collider, but the Rigidbody of the parent that it
    // is part of.
    EXPECT_EQ(hit.rigidbody, car->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, AWheelTakenOffTheCarBecomesABodyOfItsOwn) {
    Ground();
    GameObject* car = Box("car", Vector3(0, 0.5f, 0), Vector3(2, 1, 4), 500.0f);
    GameObject* wheel = engine.CreateObject("wheel", &car->transform());
    wheel->transform().SetLocalPosition(Vector3(1.5f, 0.0f, 1.5f));
    auto* sphere = wheel->AddComponent<SphereCollider>();
    // With its centre at height 0.5 the wheel hangs 0.1 above the ground, and at x = 1.5 it is 0.1
    // clear of the car's side at x = 1. Once loose it can therefore drop to 0.4 and roll off
    // without touching the car.
    sphere->SetRadius(0.4f);
    Simulate(0.5f);
    EXPECT_EQ(sphere->attachedRigidbody(), car->GetComponent<Rigidbody>());

    wheel->transform().SetParent(nullptr);  // off the car, where it was
    Simulate(0.02f);
    EXPECT_EQ(sphere->attachedRigidbody(), nullptr);  // static for now
    auto* loose = wheel->AddComponent<Rigidbody>();
    loose->SetMass(20.0f);
    loose->SetInterpolation(Interpolation::Interpolate);
    // The new Rigidbody owns the collider at once, without waiting for a step.
    EXPECT_EQ(sphere->attachedRigidbody(), loose);
    loose->SetVelocity(Vector3(4, 0, 0));
    Simulate(1.0f);
    // From x = 1.5 at speed 4 it would reach 5.5 in one second; the bound of 3 leaves room for
    // what friction takes.
    EXPECT_GT(wheel->transform().position().x, 3.0f);  // rolled away
    EXPECT_NEAR(wheel->transform().position().y, 0.4f, 0.03f);
    EXPECT_NEAR(car->transform().position().x, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, ARigidbodyAddedLaterTakesOverStaticColliders) {
    Ground();
    GameObject* crate = engine.CreateObject("crate");
    crate->transform().SetPosition(Vector3(0, 3, 0));
    auto* box = crate->AddComponent<BoxCollider>();
    Simulate(0.5f);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_FLOAT_EQ(crate->transform().position().y, 3.0f);  // static: stays

    auto* rb = crate->AddComponent<Rigidbody>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    Simulate(2.0f);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    world.SyncTransforms();
    // Still two: the falling body replaced the crate's static one and was not added beside it.
    EXPECT_EQ(world.bodyCount(), 2);

    // Taking the Rigidbody away leaves a static collider where the body was.
    engine.Destroy(rb);
    // Lets the removal of the Rigidbody go through before the collider is asked for its owner
    // again.
    engine.Frame(0.02f);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    world.SyncTransforms();
    EXPECT_EQ(world.bodyCount(), 2);
}

TEST(Physics, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // after one step of a 2 kg body pushed with 10
    };
    // For a push of 10 on 2 kg, Force divides by mass and multiplies by the step: 10 / 2 × 0.02 =
    // 0.1. Acceleration leaves out the mass and gives 0.2, Impulse leaves out the step time and
    // gives 5, and VelocityChange leaves out both and gives 10.
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        PhysicsScene t;
        GameObject* box = t.Box("box", Vector3(0, 10, 0), Vector3(1.0f), 2.0f);
        auto* rb = box->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddForce(Vector3(10, 0, 0), c.mode);
        t.Simulate(0.02f);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
        // A force lasts one step only.
        t.Simulate(0.02f);
        // The unchanged speed holds for the two instant modes as well: they must not be applied a
        // second time.
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
    }
}

TEST_F(PhysicsTest, ForceAtAPointOffTheCentreAlsoTurnsTheBody) {
    GameObject* box = Box("box", Vector3(0, 10, 0));
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The push is 1 unit along +X from the centre, so its torque is (1, 0, 0) × (0, 0, 1) = (0,
    // -1, 0), a turn about -Y. An impulse changes the velocities immediately, which is why the
    // checks below need no step.
    rb->AddForceAtPosition(Vector3(0, 0, 1), Vector3(1, 10, 0), ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
    EXPECT_LT(rb->angularVelocity().y, -0.1f);  // pushed +Z at +X: turns about -Y
    // The velocity at a point is the body's own plus spin × arm. With a spin of -w about Y and an
    // arm of 1 along X that adds w along +Z, so the tip outruns the centre.
    const Vector3 tip = rb->GetPointVelocity(Vector3(1, 10, 0));
    EXPECT_GT(tip.z, rb->velocity().z);

    GameObject* frozen = Box("frozen", Vector3(5, 10, 0));
    auto* frb = frozen->GetComponent<Rigidbody>();
    frb->SetUseGravity(false);
    frb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    // The same off-centre push as above, 1 unit along +X from this box's centre, so only the
    // constraint keeps it from turning.
    frb->AddForceAtPosition(Vector3(0, 0, 1), Vector3(6, 10, 0), ForceMode::Impulse);
    Simulate(0.2f);
    EXPECT_LT(glm::angle(frozen->transform().rotation()), 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsMovePositionAndPushesDynamicOnes) {
    Ground();
    GameObject* pusher = Box("pusher", Vector3(-2, 0.5f, 0));
    auto* kinematic = pusher->GetComponent<Rigidbody>();
    kinematic->SetIsKinematic(true);
    GameObject* crate = Box("crate", Vector3(0, 0.5f, 0));
    for (int i = 0; i < 100; ++i) {
        // Sets the place to reach in the coming step, so it is called anew before each frame. The
        // targets run from -1.96 to 2.0, and 0.04 in 0.02 s is the speed of 2 expected below.
        kinematic->MovePosition(Vector3(-2.0f + 0.04f * static_cast<float>(i + 1), 0.5f, 0));
        engine.Frame(0.02f);
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(kinematic->velocity().x, 2.0f, 0.01f);           // 4 cm a step
    // The pusher's front face ends at x = 2.5, so the centre of a crate in front of it has to lie
    // beyond that.
    EXPECT_GT(crate->transform().position().x, 2.5f);            // pushed ahead of it
    EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-4f);  // never pushed back
}

TEST_F(PhysicsTest, KinematicBodyAppearsWithoutAJolt) {
    // Made away from the origin: its first step must not move it there from the origin.
    GameObject* lift = Box("lift", Vector3(0, 3, 0), Vector3(4, 1, 4));
    lift->GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* crate = Box("crate", Vector3(0, 4, 0));
    // Being carried from the origin to y = 3 in one step would read as a speed of 3 / 0.02 = 150
    // and fling the crate off. The crate starts in contact, its bottom and the lift's top both at
    // 3.5, so any jolt would reach it.
    Simulate(0.02f);
    EXPECT_NEAR(glm::length(lift->GetComponent<Rigidbody>()->velocity()), 0.0f, 1e-4f);
    Simulate(1.0f);
    EXPECT_NEAR(crate->transform().position().y, 4.0f, 0.02f);
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsTheBodyKeepingItsVelocity) {
    GameObject* box = Box("box", Vector3(0, 10, 0));
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vector3(1, 0, 0));
    Simulate(0.2f);
    box->transform().SetPosition(Vector3(50, 10, 0));
    Simulate(0.02f);
    // Placed at 50, then one step at speed 1 adds 0.02. Had the jump counted as motion, almost 50
    // units in a step would have left a speed of about 2500.
    EXPECT_NEAR(box->transform().position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(rb->position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, ChangingAColliderRebuildsItsShape) {
    Ground();
    GameObject* box = Box("box", Vector3(0, 0.5f, 0));
    Simulate(0.5f);
    // Around a centre at 0.5 the taller box reaches down to -1, inside the ground, and has to be
    // pushed up until its half-height of 1.5 rests on the surface.
    box->GetComponent<BoxCollider>()->SetSize(Vector3(1, 3, 1));
    Simulate(2.0f);
    EXPECT_NEAR(box->transform().position().y, 1.5f, 0.02f);
}

TEST_F(PhysicsTest, DeactivatedBodyLeavesTheWorldAndComesBackWhereItsTransformIs) {
    Ground();
    GameObject* box = Box("box", Vector3(0, 0.5f, 0));
    Simulate(0.5f);
    world.SyncTransforms();
    EXPECT_EQ(world.bodyCount(), 2);

    box->SetActive(false);
    // No SyncTransforms this time: the body is taken out by SetActive itself.
    EXPECT_EQ(world.bodyCount(), 1);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Ground");
    // Nothing collides with where it was.
    GameObject* falling = Box("falling", Vector3(0, 3, 0));
    Simulate(2.0f);
    EXPECT_NEAR(falling->transform().position().y, 0.5f, 0.02f);

    // Moved while it has no body, so the body built on reactivation has to take its place from the
    // transform, not from where the old one was. Its top is then at 0.5 + 0.5 = 1.
    box->transform().SetPosition(Vector3(10, 0.5f, 0));
    box->SetActive(true);
    ASSERT_TRUE(world.Raycast(Vector3(10, 5, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.gameObject(), box);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, DestroyedBodyLeavesAtOnceNotAtTheEndOfTheFrame) {
    Ground();
    GameObject* box = Box("box", Vector3(0, 0.5f, 0));
    Simulate(0.2f);
    engine.Destroy(box);  // removed at the end of the frame; out of the physics at once
    RaycastHit hit;
    // No frame has passed since Destroy, so the object still exists, yet the ray already goes
    // through its place to the ground.
    ASSERT_TRUE(world.Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Ground");
    engine.Frame(0.02f);
    EXPECT_EQ(world.bodyCount(), 1);
}

TEST_F(PhysicsTest, SleepingBodyWakesWhenPushed) {
    Ground();
    GameObject* box = Box("box", Vector3(0, 0.5f, 0));
    auto* rb = box->GetComponent<Rigidbody>();
    // Long enough at rest for the body to fall asleep.
    Simulate(4.0f);
    EXPECT_TRUE(rb->IsSleeping());
    rb->AddForce(Vector3(0, 5, 0), ForceMode::VelocityChange);
    // The push itself wakes the body, before any step. In 0.1 s it then rises about 5 × 0.1 minus
    // 0.05 lost to gravity, from 0.5 to 0.95.
    EXPECT_FALSE(rb->IsSleeping());
    Simulate(0.1f);
    EXPECT_GT(box->transform().position().y, 0.8f);
}

TEST(Physics, SameInputsGiveTheSameResult) {
    auto simulate = [] {
        PhysicsScene t;
        t.Ground();
        std::vector<GameObject*> boxes;
        for (int i = 0; i < 6; ++i) {
            // The sideways offsets make the boxes land off centre and tumble, so a tiny difference
            // early on would grow into a visible one.
            GameObject* b =
                t.Box("b" + std::to_string(i),
                      Vector3(0.3f * static_cast<float>(i % 2), 1.0f + 1.1f * static_cast<float>(i),
                              0.2f * static_cast<float>(i % 3)));
            b->GetComponent<Rigidbody>()->SetAngularVelocity(
                Vector3(0.5f, static_cast<float>(i), -0.3f));
            boxes.push_back(b);
        }
        t.Simulate(3.0f);
        std::vector<float> state;
        for (GameObject* b : boxes) {
            const Vector3 p = b->transform().position();
            const Quaternion r = b->transform().rotation();
            state.insert(state.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
        }
        return state;
    };
    // Compared exactly, without a tolerance: the same build and inputs have to repeat down to the
    // last bit, in rotation as well as position.
    EXPECT_EQ(simulate(), simulate());
}

namespace {

// One interpolation mode and the pattern of movement it should show when frames are shorter than
// steps.
struct InterpolationCase {
    Interpolation mode;
    bool smooth;  // moves every frame, by the frame's share of the motion
};

}  // namespace

TEST(Physics, InterpolationBlendsTheShownPoseBetweenSteps) {
    for (const InterpolationCase& c : {InterpolationCase{Interpolation::Interpolate, true},
                                       InterpolationCase{Interpolation::None, false}}) {
        PhysicsScene t;
        GameObject* box = t.Box("box", Vector3(0, 10, 0));
        auto* rb = box->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetInterpolation(c.mode);
        rb->SetVelocity(Vector3(1, 0, 0));
        t.engine.Frame(0.02f);
        // Frames of half a step: a step every other frame.
        std::vector<float> moves;
        float last = box->transform().position().x;
        for (int i = 0; i < 10; ++i) {
            t.engine.Frame(0.01f);
            const float x = box->transform().position().x;
            moves.push_back(x - last);
            last = x;
        }
        for (size_t i = 0; i < moves.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.smooth) {
                // A step at speed 1 covers 0.02, and a blended pose shows half of it in each
                // half-step frame.
                EXPECT_NEAR(moves[i], 0.01f, 1e-4f);
            } else {
                // Unblended, the even frames run no step and stay put, and the odd ones show the
                // whole 0.02 at once.
                EXPECT_NEAR(moves[i], i % 2 == 0 ? 0.0f : 0.02f, 1e-4f);
            }
        }
        // The physics pose is never blended: it is the last step's.
        EXPECT_NEAR(rb->position().x, 0.02f * static_cast<float>(t.world.stepCount()), 1e-4f);
    }
}

TEST_F(PhysicsTest, InterpolatedBodyCanStillBeTeleported) {
    GameObject* box = Box("box", Vector3(0, 10, 0));
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetInterpolation(Interpolation::Interpolate);
    rb->SetVelocity(Vector3(1, 0, 0));
    // Seven frames make 0.091 s: four whole steps and 0.011 s left over. The teleport therefore
    // comes while the shown pose lies between two steps.
    for (int i = 0; i < 7; ++i) engine.Frame(0.013f);
    box->transform().SetPosition(Vector3(-20, 10, 0));
    for (int i = 0; i < 4; ++i) engine.Frame(0.02f);
    // Four more frames run four steps, 4 × 0.02 = 0.08 from the new place.
    EXPECT_NEAR(rb->position().x, -20.0f + 0.08f, 1e-3f);
    // The shown pose has to have moved too; a blend that still started from the old place near x =
    // 0 would lie far above this bound.
    EXPECT_LT(box->transform().position().x, -19.8f);
}
