/*
 * Runs small scenes through the physics world and checks what collision and trigger handlers are
 * told, and which bodies and layers take part at all. A scene is built from objects, a ContactLog
 * is added to those being watched, Simulate advances the world, and the logs are then read back.
 * The log has to be attached before the contact happens, since the tests read only what handlers
 * delivered during the steps. HeadOn and TriggerPass share a prepared scene between their tests,
 * while the layer cases build a fresh one per case so that blocked pairs do not carry over.
 */
#include "engine/core/Log.h"
#include "tests/engine/PhysicsTestSupport.h"

using namespace engine;
using physics_test::ContactLog;
using physics_test::PhysicsScene;
using physics_test::PhysicsTest;

namespace {

// Two weightless boxes flying at each other at 5 m/s each.
struct HeadOn : PhysicsTest {
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    ContactLog* logA = nullptr;
    ContactLog* logB = nullptr;

    // The centres start 6 m apart and the boxes are 1 m wide, so a 5 m gap closes at 10 m/s and
    // they meet after about 0.5 s. Runs of 1.0 s or more therefore include the hit.
    void SetUp() override {
        a = Launch("a", Vector3(-3, 5, 0), Vector3(5, 0, 0));
        b = Launch("b", Vector3(3, 5, 0), Vector3(-5, 0, 0));
        a->SetTag("Player");
        b->SetTag("rocket");
        logA = a->AddComponent<ContactLog>();
        logB = b->AddComponent<ContactLog>();
    }
    GameObject* Launch(const std::string& name, const Vector3& at, const Vector3& velocity) {
        GameObject* box = Box(name, at);
        auto* rb = box->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetAngularDrag(0.0f);
        rb->SetVelocity(velocity);
        return box;
    }
};

}  // namespace

TEST_F(HeadOn, EachSideGetsOneCollisionNamingTheOther) {
    Simulate(1.5f);
    ASSERT_EQ(logA->collisions.size(), 1u);
    ASSERT_EQ(logB->collisions.size(), 1u);
    const Collision& seenByA = logA->collisions[0];
    const Collision& seenByB = logB->collisions[0];
    EXPECT_EQ(seenByA.gameObject, b);
    EXPECT_EQ(seenByA.collider, b->GetComponent<BoxCollider>());
    EXPECT_EQ(seenByA.collider->gameObject().tag(), "rocket");
    EXPECT_EQ(seenByA.rigidbody, b->GetComponent<Rigidbody>());
    EXPECT_EQ(seenByB.gameObject, a);
    EXPECT_TRUE(seenByB.collider->gameObject().CompareTag("Player"));
}

// Checks both sides with one loop: each report has to be written from its receiver's point of
// view, so thisCollider, otherCollider and the normal swap between the two logs.
TEST_F(HeadOn, ContactsLieOnOurOwnColliderAndPointAwayFromTheOther) {
    Simulate(1.5f);
    ASSERT_EQ(logA->collisions.size(), 1u);
    for (auto [log, self, other] : {std::tuple{logA, a, b}, std::tuple{logB, b, a}}) {
        const Collision& c = log->collisions[0];
        ASSERT_FALSE(c.contacts.empty());
        for (const ContactPoint& p : c.contacts) {
            EXPECT_EQ(p.thisCollider, self->GetComponent<BoxCollider>());
            EXPECT_EQ(p.otherCollider, other->GetComponent<BoxCollider>());
            // On our face that met the other box, where our box was when told.
            const Vector3 local = Vector3(log->worldToLocalAtContact[0] * glm::vec4(p.point, 1));
            // The boxes keep moving after the hit, so the world point is taken back through the
            // matrix stored with that report, not the present transform. The face that was hit is
            // at +0.5 for a and -0.5 for b, hence the absolute value.
            EXPECT_NEAR(std::abs(local.x), 0.5f, 0.03f);
            EXPECT_LE(std::abs(local.y), 0.5f + 0.03f);
            EXPECT_LE(std::abs(local.z), 0.5f + 0.03f);
            // a comes from the -X side, so away from b is -1 for it; for b it is +1.
            const float away = self == a ? -1.0f : 1.0f;
            EXPECT_NEAR(p.normal.x, away, 1e-3f);
            EXPECT_LT(p.separation, 0.03f);
        }
    }
}

// The velocities must be those from before the solver stops the boxes: a sees -5 - 5 = -10 and b
// sees 5 - (-5) = 10. Read after the impact, they would be near zero.
TEST_F(HeadOn, RelativeVelocityIsTheClosingSpeedAgainstOurMotion) {
    Simulate(1.5f);
    ASSERT_EQ(logA->collisions.size(), 1u);
    const Vector3 va = logA->collisions[0].relativeVelocity;
    const Vector3 vb = logB->collisions[0].relativeVelocity;
    EXPECT_NEAR(glm::length(va), 10.0f, 0.2f);
    EXPECT_NEAR(va.x, -10.0f, 0.2f);  // theirs minus ours: it comes at us from +X
    EXPECT_NEAR(vb.x, 10.0f, 0.2f);
}

TEST_F(HeadOn, TouchingBodiesReportOnlyOnceUntilTheyPartAndMeetAgain) {
    // Glued together after the hit (no bounce): one report however long they touch.
    Simulate(1.0f);
    auto* rbA = a->GetComponent<Rigidbody>();
    auto* rbB = b->GetComponent<Rigidbody>();
    // Stops any leftover drift, so that the boxes stay in touch for the next second and a repeated
    // report would show up.
    rbA->SetVelocity(Vector3(0.0f));
    rbB->SetVelocity(Vector3(0.0f));
    Simulate(1.0f);
    EXPECT_EQ(logA->collisions.size(), 1u);
    // Parting at 3 m/s each for 0.5 s opens a gap of about 3 m. The return closes it at 6 m/s in
    // about 0.5 s, well inside the last 1.0 s run.
    rbA->SetVelocity(Vector3(-3, 0, 0));
    rbB->SetVelocity(Vector3(3, 0, 0));
    Simulate(0.5f);
    rbA->SetVelocity(Vector3(3, 0, 0));
    rbB->SetVelocity(Vector3(-3, 0, 0));
    Simulate(1.0f);
    EXPECT_EQ(logA->collisions.size(), 2u);
    EXPECT_EQ(logB->collisions.size(), 2u);
}

TEST_F(PhysicsTest, ABodyLandingOnTheGroundReportsOnceAndTheGroundHearsItToo) {
    GameObject* ground = Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    GameObject* box = Box("box", Vector3(0, 3, 0));
    auto* log = box->AddComponent<ContactLog>();
    Simulate(3.0f);
    ASSERT_EQ(log->collisions.size(), 1u);
    ASSERT_EQ(groundLog->collisions.size(), 1u);
    EXPECT_EQ(log->collisions[0].gameObject, ground);
    // The ground has a collider but no Rigidbody, so a handler must expect null here even though
    // gameObject is set.
    EXPECT_EQ(log->collisions[0].rigidbody, nullptr);
    // Dropped from 2.5 m above rest: about sqrt(2 g h) on impact.
    EXPECT_NEAR(glm::length(log->collisions[0].relativeVelocity), std::sqrt(2.0f * 9.81f * 2.5f),
                0.3f);
    // Theirs minus ours: 0 - (-7) gives about +7 on Y.
    EXPECT_GT(log->collisions[0].relativeVelocity.y, 0.0f);  // the ground comes up at it
    EXPECT_EQ(groundLog->collisions[0].gameObject, box);
}

// The log sits on the car, which owns the Rigidbody, while the colliders that touch are on child
// objects. The contacts are gathered into one report for the body, and thisCollider is what tells
// the wheels apart.
TEST_F(PhysicsTest, CompoundBodyContactsNameTheChildColliderTheyLieOn) {
    Ground();
    GameObject* car = engine.CreateObject("car");
    car->transform().SetPosition(Vector3(0, 1, 0));
    car->AddComponent<Rigidbody>();
    auto* log = car->AddComponent<ContactLog>();
    auto* chassis = car->AddComponent<BoxCollider>();
    chassis->SetSize(Vector3(2, 0.5f, 4));
    // Puts the underside of the chassis at local y 0.5 - 0.25 = 0.25, while the wheels reach down
    // to -0.4, so only wheels can touch the ground.
    chassis->SetCenter(Vector3(0, 0.5f, 0));
    std::vector<Collider*> wheels;
    for (const Vector3 at :
         {Vector3(-1, 0, 1.5f), Vector3(1, 0, 1.5f), Vector3(-1, 0, -1.5f), Vector3(1, 0, -1.5f)}) {
        GameObject* wheel = engine.CreateObject("wheel", &car->transform());
        wheel->transform().SetLocalPosition(at);
        auto* sphere = wheel->AddComponent<SphereCollider>();
        sphere->SetRadius(0.4f);
        wheels.push_back(sphere);
    }
    Simulate(2.0f);
    ASSERT_EQ(log->collisions.size(), 1u);  // one body: one collision with the ground
    const Collision& c = log->collisions[0];
    ASSERT_GE(c.contacts.size(), 4u);
    for (const ContactPoint& p : c.contacts) {
        EXPECT_NE(std::find(wheels.begin(), wheels.end(), p.thisCollider), wheels.end());
        // The car drops straight down and stays where it landed, so the present wheel centre can
        // stand in for the one at contact, within the tolerance.
        const Vector3 wheelCentre = p.thisCollider->transform().position();
        EXPECT_NEAR(glm::length(p.point - wheelCentre), 0.4f, 0.03f);
    }
    // The wheel centres are level with the car's origin, so it rests one wheel radius above the
    // ground.
    EXPECT_NEAR(car->transform().position().y, 0.4f, 0.02f);
}

TEST_F(PhysicsTest, AHandlerMaySwitchBodiesOffWhileContactsAreDelivered) {
    struct SwitchOff : Component {
        GameObject* victim = nullptr;
        void OnCollisionEnter(const Collision&) override {
            // The victim goes first, while its own report is still waiting to be delivered.
            // Delivery has to notice that the receiver has become inactive and skip it.
            if (victim) victim->SetActive(false);
            gameObject().SetActive(false);
        }
    };
    Ground();
    GameObject* first = Box("first", Vector3(0, 2, 0));
    GameObject* second = Box("second", Vector3(3, 2, 0));
    auto* logSecond = second->AddComponent<ContactLog>();
    first->AddComponent<SwitchOff>()->victim = second;
    Simulate(2.0f);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    // Both landed in the same step; the second's own report was gathered before it went.
    EXPECT_TRUE(logSecond->collisions.empty());
    world.SyncTransforms();
    // Only the ground is left: a switched-off object keeps no body in the world.
    EXPECT_EQ(world.bodyCount(), 1);
}

TEST_F(PhysicsTest, AHandlerCannotStepTheWorldAgain) {
    struct Restep : Component {
        PhysicsWorld* world = nullptr;
        // Calls back into the world from inside its own step. The inner call must return without
        // stepping, or bodies would move while contacts are still being handed out.
        void OnCollisionEnter(const Collision&) override { world->Step(0.02f); }
    };
    Ground();
    GameObject* box = Box("box", Vector3(0, 1, 0));
    box->AddComponent<Restep>()->world = &world;
    auto* log = box->AddComponent<ContactLog>();
    // The refusal is logged on purpose, so stderr is muted for the run only, and the sink is set
    // up before it to catch the message.
    Log::SetStderrEnabled(false);
    MemoryLogSink lines;
    Simulate(1.0f);
    Log::SetStderrEnabled(true);
    // One second at 0.02 s per step is 50; a nested step that ran would raise the count.
    EXPECT_EQ(world.stepCount(), 50);
    EXPECT_EQ(log->collisions.size(), 1u);
    EXPECT_TRUE(lines.Contains("PhysicsWorld::Step called during a physics step; ignored"));
}

TEST_F(PhysicsTest, LayersThatDoNotCollidePassThroughEachOther) {
    struct Case {
        int boxLayer;
        bool blockLayerPair;
        bool rests;
    };
    // The ground is on layer 0. Blocking 0 with 9 drops only the box on 9; the last case shows
    // that the 0 with 0 pair still collides under the same block.
    for (const Case& c :
         {Case{0, false, true}, Case{9, false, true}, Case{9, true, false}, Case{0, true, true}}) {
        PhysicsScene t;
        if (c.blockLayerPair) t.world.SetLayerCollision(0, 9, false);
        t.Ground();
        GameObject* box = t.Box("box", Vector3(0, 2, 0));
        box->SetLayer(c.boxLayer);
        t.Simulate(2.0f);
        const float y = box->transform().position().y;
        // A resting box has its centre at 0.5, while one that falls for 2 s is far below zero, so
        // 0.4 separates the two clearly.
        EXPECT_EQ(y > 0.4f, c.rests) << c.boxLayer << " " << c.blockLayerPair << " y " << y;
    }
    // Pairs collide unless blocked, and a block set as (3, 4) must also read back as (4, 3).
    EXPECT_TRUE(world.GetLayerCollision(3, 4));
    world.SetLayerCollision(3, 4, false);
    EXPECT_FALSE(world.GetLayerCollision(4, 3));
}

TEST_F(PhysicsTest, BlockingALayerPairLetsAlreadyRestingBodiesFall) {
    Ground();
    GameObject* box = Box("box", Vector3(0, 0.5f, 0));
    box->SetLayer(5);
    Simulate(0.5f);
    // The pair is already touching, so the change has to reach an existing contact and not just
    // new ones. A second of free fall is about 4.9 m, well past the limit below.
    world.SetLayerCollision(0, 5, false);
    Simulate(1.0f);
    EXPECT_LT(box->transform().position().y, -1.0f);
}

TEST(PhysicsLayers, NamesAndMasks) {
    EXPECT_EQ(NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask("Default"), 1u);
    EXPECT_EQ(NameToLayer("NoSuchLayer"), -1);
    // A failed lookup gives -1, which must not be used as a shift count; the mask has no bits
    // instead, and so matches no layer.
    EXPECT_EQ(LayerMask("NoSuchLayer"), 0u);
    SetLayerName(12, "Wrecks");
    EXPECT_EQ(NameToLayer("Wrecks"), 12);
    EXPECT_EQ(LayerToName(12), "Wrecks");
    // Bits 0 and 12 give 1 + 4096 = 4097; the unknown name adds nothing.
    EXPECT_EQ(LayerMask({"Default", "Wrecks", "NoSuchLayer"}), 1u | (1u << 12));
    // Layer names belong to no world, so "Wrecks" would otherwise stay in place after this test.
    SetLayerName(12, "");
    EXPECT_EQ(NameToLayer("Wrecks"), -1);
    EXPECT_EQ(LayerToName(40), "");
}

// --- Triggers ---------------------------------------------------------------------------------

namespace {

// A ball flying along X through a trigger box at the origin.
struct TriggerPass : PhysicsTest {
    GameObject* gate = nullptr;
    BoxCollider* gateBox = nullptr;
    ContactLog* gateLog = nullptr;
    GameObject* ball = nullptr;
    ContactLog* ballLog = nullptr;

    // The gate fills x from -0.5 to 0.5 and the ball has radius 0.5, so they overlap while the
    // ball's centre is between -1 and 1. Starting from -4 at 5 m/s, that is from 0.6 s to 1.0 s.
    void SetUp() override {
        gate = engine.CreateObject("gate");
        gate->SetTag("checkpoint");
        gateBox = gate->AddComponent<BoxCollider>();
        gateBox->SetSize(Vector3(1, 4, 4));
        gateBox->SetIsTrigger(true);
        gateLog = gate->AddComponent<ContactLog>();
        ball = Ball("ball", Vector3(-4, 0, 0), 0.5f);
        ball->GetComponent<Rigidbody>()->SetUseGravity(false);
        ballLog = ball->AddComponent<ContactLog>();
    }
    // Sets the speed anew and then runs, so calls chain from wherever the ball is; a speed of 0
    // parks it.
    void Fly(float vx, float seconds) {
        ball->GetComponent<Rigidbody>()->SetVelocity(Vector3(vx, 0, 0));
        Simulate(seconds);
    }
};

}  // namespace

TEST_F(TriggerPass, PassingThroughReportsOnceOnEachSideAndPushesNothing) {
    Fly(5.0f, 2.0f);
    ASSERT_EQ(ballLog->triggers.size(), 1u);
    EXPECT_EQ(ballLog->triggers[0], gateBox);
    EXPECT_EQ(ballLog->triggers[0]->gameObject().tag(), "checkpoint");
    ASSERT_EQ(gateLog->triggers.size(), 1u);
    EXPECT_EQ(gateLog->triggers[0], ball->GetComponent<SphereCollider>());
    EXPECT_TRUE(ballLog->collisions.empty());
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().x, 5.0f, 1e-3f);
}

// The ball's centre goes from -4 to 0, waits there, moves on to 5 and returns to 0, so it ends
// inside the gate on its second entry.
TEST_F(TriggerPass, StayingInsideIsOneEntryLeavingAndComingBackIsAnother) {
    Fly(5.0f, 0.8f);  // inside now
    Fly(0.0f, 1.0f);
    EXPECT_EQ(ballLog->triggers.size(), 1u);
    Fly(5.0f, 1.0f);   // out the far side
    Fly(-5.0f, 1.0f);  // and back through
    EXPECT_EQ(ballLog->triggers.size(), 2u);
    EXPECT_EQ(gateLog->triggers.size(), 2u);
}

TEST_F(TriggerPass, AnInactiveBodyEntersNothing) {
    ball->SetActive(false);
    ball->transform().SetPosition(Vector3(0, 0, 0));  // where the gate is
    Simulate(0.5f);
    EXPECT_TRUE(ballLog->triggers.empty());
    EXPECT_TRUE(gateLog->triggers.empty());
    // Switched on inside the gate: that is an entry.
    ball->SetActive(true);
    Simulate(0.1f);
    EXPECT_EQ(ballLog->triggers.size(), 1u);
}

TEST_F(TriggerPass, ADisabledTriggerIsNotEntered) {
    gateBox->SetEnabled(false);
    Fly(5.0f, 2.0f);
    EXPECT_TRUE(ballLog->triggers.empty());
    // Disabling takes the trigger out of the world's count as well as silencing its reports.
    EXPECT_EQ(world.triggerCount(), 0);
}

TEST_F(TriggerPass, KinematicBodiesEnterTriggersStaticCollidersDoNot) {
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    for (int i = 1; i <= 50; ++i) {
        // Moves 0.1 m per frame from -4 to 1, reaching the gate at x = -1 on the 30th frame. The
        // target is worked out from i, not from the body's present position.
        rb->MovePosition(Vector3(-4.0f + 0.1f * static_cast<float>(i), 0, 0));
        engine.Frame(0.02f);
    }
    EXPECT_EQ(ballLog->triggers.size(), 1u);

    GameObject* post = engine.CreateObject("post");
    post->transform().SetPosition(Vector3(0, 1, 0));  // inside the gate, static
    auto* postLog = post->AddComponent<ContactLog>();
    post->AddComponent<BoxCollider>();
    Simulate(0.5f);
    // Neither the post nor the gate has a Rigidbody, so their overlap is not reported.
    EXPECT_TRUE(postLog->triggers.empty());
}

TEST_F(TriggerPass, ATriggerOnAMovingBodyRidesAlongWithIt) {
    // A sensor in front of a moving body, hitting a static post.
    GameObject* post = engine.CreateObject("post");
    post->transform().SetPosition(Vector3(3, 0, 0));
    post->AddComponent<BoxCollider>();
    auto* postLog = post->AddComponent<ContactLog>();
    GameObject* sensor = engine.CreateObject("sensor", &ball->transform());
    sensor->transform().SetLocalPosition(Vector3(1.5f, 0, 0));
    auto* sensorBox = sensor->AddComponent<BoxCollider>();
    sensorBox->SetIsTrigger(true);
    auto* sensorLog = sensor->AddComponent<ContactLog>();
    // The sensor has no Rigidbody of its own and belongs to the one on its parent, which is what
    // lets it travel with the ball and meet a static post.
    EXPECT_EQ(sensorBox->attachedRigidbody(), ball->GetComponent<Rigidbody>());
    // The gate stands in the ball's path, so it is taken out to leave the post as the only thing
    // to meet.
    gate->SetActive(false);
    // The 4.5 m to that point take 2.25 s, and the run ends with the ball at x = 1, its front
    // still 1 m short of the post.
    Fly(2.0f, 2.5f);  // the sensor reaches the post (x 2.5) when the ball is at 0.5
    EXPECT_EQ(sensorLog->triggers.size(), 1u);
    EXPECT_EQ(postLog->triggers.size(), 1u);
    EXPECT_LT(ball->transform().position().x, 1.5f);  // the ball itself has not hit it yet
    EXPECT_TRUE(ballLog->collisions.empty());
}
