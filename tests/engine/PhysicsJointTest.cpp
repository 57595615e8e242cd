#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/physics/FixedJoint.h"
#include "tests/engine/PhysicsTestSupport.h"

using namespace engine;
using physics_test::ContactLog;
using physics_test::PhysicsScene;
using physics_test::PhysicsTest;

namespace {

// A 1 kg box hanging from the world by a fixed joint.
struct Hanging : PhysicsScene {
    GameObject* part = nullptr;
    Rigidbody* body = nullptr;
    FixedJoint* joint = nullptr;
    std::vector<float> breaks;

    Hanging() {
        part = Box("part", Vector3(0, 5, 0));
        body = part->GetComponent<Rigidbody>();
        body->SetAngularDrag(0.0f);
        joint = part->AddComponent<FixedJoint>();
        joint->onBreak = [this](float force) { breaks.push_back(force); };
    }
};

const float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

TEST(PhysicsJoint, HoldsAPartAgainstGravityCarryingItsWeight) {
    Hanging h;
    h.Simulate(1.0f);
    EXPECT_NEAR(h.part->transform().position().y, 5.0f, 0.01f);
    EXPECT_TRUE(h.joint->active());
    // The weight, not a sum over steps.
    EXPECT_NEAR(h.joint->currentForce().y, 9.81f, 0.5f);
    EXPECT_NEAR(glm::length(h.joint->currentForce()), 9.81f, 0.5f);
    EXPECT_TRUE(h.breaks.empty());
}

TEST(PhysicsJoint, BreaksOnceWhenAStepCarriesMoreThanItsLimits) {
    struct Case {
        const char* name;
        float breakForce;
        float breakTorque;
        std::function<void(Rigidbody&)> blow;
        bool breaks;
        float atLeast;  // the force (or torque) reported
    };
    auto hammer = [](Rigidbody& rb) { rb.AddForce(Vector3(0, -50, 0), ForceMode::Impulse); };
    auto twist = [](Rigidbody& rb) { rb.AddTorque(Vector3(0, 10, 0), ForceMode::Impulse); };
    const Case cases[] = {
        {"unbreakable, hammered", kInfinity, kInfinity, hammer, false, 0.0f},
        {"unbreakable, twisted", kInfinity, kInfinity, twist, false, 0.0f},
        {"force limit, hammered", 500.0f, kInfinity, hammer, true, 500.0f},
        {"force limit, resting weight only", 500.0f, kInfinity, [](Rigidbody&) {}, false, 0.0f},
        {"torque limit, twisted", kInfinity, 100.0f, twist, true, 100.0f},
        {"torque limit, hammered straight down", kInfinity, 100.0f, hammer, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hanging h;
        h.joint->SetBreakForce(c.breakForce);
        h.joint->SetBreakTorque(c.breakTorque);
        h.Simulate(0.5f);
        c.blow(*h.body);
        h.Simulate(0.06f);
        if (c.breaks) {
            ASSERT_EQ(h.breaks.size(), 1u);
            EXPECT_GT(h.breaks[0], c.atLeast);
            // Gone at the end of that frame; the part falls free.
            EXPECT_EQ(h.part->GetComponent<FixedJoint>(), nullptr);
            h.Simulate(1.0f);
            EXPECT_LT(h.part->transform().position().y, 2.0f);
        } else {
            EXPECT_TRUE(h.breaks.empty());
            ASSERT_NE(h.part->GetComponent<FixedJoint>(), nullptr);
            EXPECT_TRUE(h.joint->active());
            h.Simulate(1.0f);
            EXPECT_NEAR(h.part->transform().position().y, 5.0f, 0.05f);
        }
    }
}

TEST_F(PhysicsTest, JointToAnotherBodyCarriesThePartAlongWithoutTheirCollisions) {
    GameObject* car = Box("car", Vector3(0, 5, 0), Vector3(2, 1, 4), 20.0f);
    auto* carBody = car->GetComponent<Rigidbody>();
    carBody->SetUseGravity(false);
    auto* carLog = car->AddComponent<ContactLog>();
    // A bumper overlapping the car's front a little, as parts on a car do.
    GameObject* bumper = Box("bumper", Vector3(0, 5, 2.3f), Vector3(2, 0.5f, 0.8f), 1.0f);
    bumper->GetComponent<Rigidbody>()->SetUseGravity(false);
    auto* bumperLog = bumper->AddComponent<ContactLog>();
    // Made on a live object and connected afterwards, as a block does on its first contact.
    auto* joint = bumper->AddComponent<FixedJoint>();
    joint->SetConnectedBody(carBody);
    EXPECT_FALSE(joint->active());  // taken at the next step
    Simulate(0.02f);
    EXPECT_TRUE(joint->active());

    carBody->SetVelocity(Vector3(3, 0, 0));
    Simulate(1.0f);
    // Where it sits on the car (the pair spins a little: the push was off their joint centre).
    const Vector3 offset = car->transform().InverseTransformPoint(bumper->transform().position());
    EXPECT_NEAR(glm::length(offset - Vector3(0, 0, 2.3f)), 0.0f, 0.01f);
    EXPECT_GT(car->transform().position().x, 2.0f);
    EXPECT_TRUE(carLog->collisions.empty());
    EXPECT_TRUE(bumperLog->collisions.empty());
}

TEST_F(PhysicsTest, JointWaitsWhileItsConnectedBodyIsSwitchedOff) {
    GameObject* anchor = Box("anchor", Vector3(0, 5, 0));
    auto* anchorBody = anchor->GetComponent<Rigidbody>();
    anchorBody->SetIsKinematic(true);
    GameObject* part = Box("part", Vector3(0, 3.5f, 0));
    auto* joint = part->AddComponent<FixedJoint>();
    joint->SetConnectedBody(anchorBody);
    Simulate(0.5f);
    EXPECT_NEAR(part->transform().position().y, 3.5f, 0.01f);

    anchor->SetActive(false);
    EXPECT_FALSE(joint->active());
    Simulate(0.5f);
    const float fallen = part->transform().position().y;
    EXPECT_LT(fallen, 2.5f);

    // Back on: it holds the part where it is now.
    anchor->SetActive(true);
    part->GetComponent<Rigidbody>()->SetVelocity(Vector3(0.0f));
    Simulate(0.5f);
    EXPECT_TRUE(joint->active());
    EXPECT_NEAR(part->transform().position().y, fallen, 0.02f);
}

namespace {

// A 20 kg car with a 5 kg panel on its roof, the panel an object under the car's and held on
// by a fixed joint: welded into the car's body.
struct CarWithPanel : PhysicsScene {
    GameObject* car = nullptr;
    Rigidbody* carBody = nullptr;
    GameObject* panel = nullptr;
    Rigidbody* panelBody = nullptr;
    FixedJoint* joint = nullptr;
    ContactLog* carLog = nullptr;
    ContactLog* panelLog = nullptr;
    std::vector<float> breaks;

    explicit CarWithPanel(float y = 5.0f) {
        car = Box("car", Vector3(0, y, 0), Vector3(2, 1, 4), 20.0f);
        carBody = car->GetComponent<Rigidbody>();
        carLog = car->AddComponent<ContactLog>();
        panel = engine.CreateObject("panel", &car->transform());
        panel->transform().SetLocalPosition(Vector3(0, 0.6f, 0));
        panelBody = panel->AddComponent<Rigidbody>();
        panelBody->SetMass(5.0f);
        panel->AddComponent<BoxCollider>()->SetSize(Vector3(1.8f, 0.2f, 3.0f));
        panelLog = panel->AddComponent<ContactLog>();
        joint = panel->AddComponent<FixedJoint>();
        joint->SetConnectedBody(carBody);
        joint->SetWeldable(true);
        joint->onBreak = [this](float force) { breaks.push_back(force); };
    }
};

}  // namespace

TEST(PhysicsJoint, APartUnderItsBodyRidesInItWithItsMassUntilItBreaks) {
    CarWithPanel s;
    s.Ground();
    s.Simulate(0.02f);
    EXPECT_TRUE(s.joint->active());
    EXPECT_EQ(s.world.bodyCount(), 2);  // the ground and the car: no body of its own to hold
    s.Simulate(2.0f);
    EXPECT_NEAR(s.car->transform().position().y, 0.5f, 0.05f);
    const Vector3 offset =
        s.car->transform().InverseTransformPoint(s.panel->transform().position());
    EXPECT_NEAR(glm::length(offset - Vector3(0, 0.6f, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(s.panelBody->position() - s.panel->transform().position()), 0.0f,
                1e-3f);
    // What it would carry at rest: its weight, upwards.
    EXPECT_NEAR(s.joint->currentForce().y, 5.0f * 9.81f, 1.0f);
    EXPECT_TRUE(s.breaks.empty());
    // A spin shows as the velocity of its own place on the car.
    s.carBody->SetAngularVelocity(Vector3(0, 2, 0));
    s.carBody->SetVelocity(Vector3(1, 0, 0));
    const Vector3 expected = s.carBody->GetPointVelocity(s.panelBody->worldCenterOfMass());
    EXPECT_NEAR(glm::length(s.panelBody->velocity() - expected), 0.0f, 1e-3f);
}

TEST(PhysicsJoint, AWeldedPartKeepsItsOwnContactsAndRayHits) {
    CarWithPanel s(0.5f);
    s.Ground();
    s.Simulate(0.5f);
    ASSERT_TRUE(s.joint->active());
    RaycastHit hit;
    ASSERT_TRUE(s.world.Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0), 10.0f, hit));
    EXPECT_EQ(hit.collider, s.panel->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, s.panelBody);
    ASSERT_TRUE(s.world.Raycast(Vector3(0, 0.5f, 5), Vector3(0, 0, -1), 10.0f, hit));
    EXPECT_EQ(hit.rigidbody, s.carBody);

    // A ball dropped on the roof meets the panel, not the car.
    s.carLog->collisions.clear();
    GameObject* ball = s.Ball("ball", Vector3(0, 2.5f, 0), 0.3f);
    s.Simulate(1.0f);
    ASSERT_FALSE(s.panelLog->collisions.empty());
    EXPECT_EQ(s.panelLog->collisions[0].gameObject, ball);
    for (const Collision& c : s.carLog->collisions) EXPECT_NE(c.gameObject, ball);
    EXPECT_TRUE(s.joint->active());
}

TEST(PhysicsJoint, AWeldedPartBreaksOffOnTheForceItWouldNeedAndLeavesAsItMoved) {
    struct Case {
        const char* name;
        float breakForce;
        float breakTorque;
        std::function<void(CarWithPanel&)> blow;
        bool breaks;
    };
    // 80 N·s on the 25 kg pair: 3.2 m/s in one step, 5 kg × 160 m/s² = 800 N on the panel.
    auto jolt = [](CarWithPanel& s) {
        s.carBody->AddForce(Vector3(4, 0, 0), ForceMode::VelocityChange);
    };
    // 20 N·s on the panel alone: 1000 N against it, less the 200 N the pair's speed-up takes.
    auto hammer = [](CarWithPanel& s) {
        s.panelBody->AddForce(Vector3(0, -20, 0), ForceMode::Impulse);
    };
    // 8 rad/s in one step about the panel's own axis: its inertia (≈ 5.1) × 400 rad/s².
    auto twist = [](CarWithPanel& s) {
        s.carBody->AddTorque(Vector3(0, 8, 0), ForceMode::VelocityChange);
    };
    const Case cases[] = {
        {"unbreakable, jolted", kInfinity, kInfinity, jolt, false},
        {"force limit, jolted", 600.0f, kInfinity, jolt, true},
        {"force limit, jolted gently", 2000.0f, kInfinity, jolt, false},
        {"force limit, the panel hammered", 600.0f, kInfinity, hammer, true},
        {"torque limit, twisted", kInfinity, 1000.0f, twist, true},
        {"torque limit, jolted straight", kInfinity, 1000.0f, jolt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWithPanel s;
        s.carBody->SetUseGravity(false);
        s.panelBody->SetUseGravity(false);
        s.joint->SetBreakForce(c.breakForce);
        s.joint->SetBreakTorque(c.breakTorque);
        s.Simulate(0.2f);
        ASSERT_TRUE(s.joint->active());
        EXPECT_EQ(s.world.bodyCount(), 1);
        c.blow(s);
        s.Simulate(0.02f);
        if (c.breaks) {
            ASSERT_EQ(s.breaks.size(), 1u);
            EXPECT_GT(s.breaks[0], std::isinf(c.breakForce) ? c.breakTorque : c.breakForce);
            // A broken joint is destroyed with its step: only its object is left to ask.
            EXPECT_EQ(s.panel->GetComponent<FixedJoint>(), nullptr);
            // It leaves from its place on the car, as fast as that place moved.
            EXPECT_NEAR(glm::length(s.panelBody->position() - s.panel->transform().position()),
                        0.0f, 0.05f);
            const Vector3 v = s.panelBody->velocity();
            const Vector3 spin = s.panelBody->angularVelocity();
            EXPECT_NEAR(glm::length(spin - s.carBody->angularVelocity()), 0.0f, 1e-3f);
            EXPECT_NEAR(
                glm::length(v - s.carBody->GetPointVelocity(s.panelBody->worldCenterOfMass())),
                0.0f, 1e-3f);
            EXPECT_GT(glm::length(v) + glm::length(spin), 0.5f);
            s.Simulate(0.02f);
            EXPECT_EQ(s.world.bodyCount(), 2);  // a body of its own now
            EXPECT_EQ(s.panel->GetComponent<FixedJoint>(), nullptr);
        } else {
            EXPECT_TRUE(s.breaks.empty());
            EXPECT_TRUE(s.joint->active());
        }
    }
}

namespace {

// A 200 kg car (a 2 × 1 × 4 box) with a 5 kg part held on by a fixed joint, welded or not; the
// part is a box of its own size at its own place on the car.
struct CarWithPart : PhysicsScene {
    GameObject* car = nullptr;
    Rigidbody* carBody = nullptr;
    GameObject* part = nullptr;
    FixedJoint* joint = nullptr;
    ContactLog* partLog = nullptr;
    std::vector<float> breaks;

    CarWithPart(const Vector3& at, const Vector3& partAt, const Vector3& partSize, bool weldable,
                float breakForce) {
        car = Box("car", at, Vector3(2, 1, 4), 200.0f);
        carBody = car->GetComponent<Rigidbody>();
        part = engine.CreateObject("part", &car->transform());
        part->transform().SetLocalPosition(partAt);
        part->AddComponent<Rigidbody>()->SetMass(5.0f);
        part->AddComponent<BoxCollider>()->SetSize(partSize);
        partLog = part->AddComponent<ContactLog>();
        joint = part->AddComponent<FixedJoint>();
        joint->SetConnectedBody(carBody);
        joint->SetWeldable(weldable);
        joint->SetBreakForce(breakForce);
        joint->onBreak = [this](float force) { breaks.push_back(force); };
    }

    bool PartMet(const GameObject* other) const {
        for (const Collision& c : partLog->collisions) {
            if (c.gameObject == other) return true;
        }
        return false;
    }
};

}  // namespace

// A part set a little inside its car (a panel's box under the hull) leaves the blows the car's
// own shape takes to the car: dropped flat from 3 m, the car lands on its bottom and the part
// only has to be carried down with it, welded as jointed. Welded, it never meets the ground
// (a jointed part's box may, once the car sinks into it on landing).
TEST(PhysicsJoint, APartInsideItsCarLeavesTheCarsBlowsToTheCar) {
    for (bool weldable : {false, true}) {
        SCOPED_TRACE(weldable ? "welded" : "jointed");
        CarWithPart s(Vector3(0, 3.5f, 0), Vector3(0, -0.41f, 0), Vector3(1.0f, 0.1f, 1.0f),
                      weldable, 4000.0f);
        GameObject* ground = s.Ground();
        s.Simulate(0.02f);
        ASSERT_TRUE(s.joint->active());
        s.Simulate(1.5f);
        EXPECT_NEAR(s.car->transform().position().y, 0.5f, 0.05f);
        ASSERT_TRUE(s.breaks.empty());
        EXPECT_TRUE(s.joint->active());
        if (weldable) {
            EXPECT_FALSE(s.PartMet(ground));
        }
    }
}

// A part standing out from its car (a bumper) meets what the car drives into: a nudge leaves
// it on, a crash that stops the car dead breaks it off, welded as jointed.
TEST(PhysicsJoint, APartStandingOutMeetsAWallAndBreaksOnlyOnAHardBlow) {
    struct Case {
        const char* name;
        float speed;
        float breakForce;
        bool breaks;
    };
    const Case cases[] = {{"nudged at 1 m/s", 1.0f, 15000.0f, false},
                          {"rammed at 30 m/s", 30.0f, 3000.0f, true}};
    for (const Case& c : cases) {
        for (bool weldable : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (weldable ? ", welded" : ", jointed"));
            CarWithPart s(Vector3(0, 3, 0), Vector3(0, 0, 2.1f), Vector3(1.6f, 0.4f, 0.2f),
                          weldable, c.breakForce);
            s.carBody->SetUseGravity(false);
            s.part->GetComponent<Rigidbody>()->SetUseGravity(false);
            GameObject* wall = s.engine.CreateObject("wall");
            wall->transform().SetPosition(Vector3(0, 3, 3.0f));
            wall->AddComponent<BoxCollider>()->SetSize(Vector3(6, 6, 1));
            s.Simulate(0.02f);
            ASSERT_TRUE(s.joint->active());
            s.carBody->SetVelocity(Vector3(0, 0, c.speed));
            s.Simulate(1.0f);
            EXPECT_TRUE(s.PartMet(wall));
            EXPECT_EQ(s.breaks.size(), c.breaks ? 1u : 0u);
            // A broken joint is gone at the end of its frame.
            const FixedJoint* held = s.part->GetComponent<FixedJoint>();
            EXPECT_EQ(held != nullptr && held->active(), !c.breaks);
        }
    }
}

// Two cars meeting bumper to bumper at a walking pace keep their bumpers: a light part held on
// passes on to its car only a few times what stopping itself would take, not the whole car's
// stop, welded as jointed.
TEST(PhysicsJoint, BumpersMeetingAtAWalkingPaceStayOn) {
    for (bool weldable : {false, true}) {
        SCOPED_TRACE(weldable ? "welded" : "jointed");
        CarWithPart s(Vector3(0, 3, 0), Vector3(0, 0, 2.1f), Vector3(1.6f, 0.4f, 0.2f), weldable,
                      6000.0f);
        // The other car faces it, its bumper 5 cm from the first one's.
        GameObject* other = s.Box("other", Vector3(0, 3, 4.45f), Vector3(2, 1, 4), 200.0f);
        auto* otherBody = other->GetComponent<Rigidbody>();
        GameObject* bumper = s.engine.CreateObject("otherBumper", &other->transform());
        bumper->transform().SetLocalPosition(Vector3(0, 0, -2.1f));
        bumper->AddComponent<Rigidbody>()->SetMass(5.0f);
        bumper->AddComponent<BoxCollider>()->SetSize(Vector3(1.6f, 0.4f, 0.2f));
        auto* joint = bumper->AddComponent<FixedJoint>();
        joint->SetConnectedBody(otherBody);
        joint->SetWeldable(weldable);
        joint->SetBreakForce(6000.0f);
        for (Rigidbody* body : {s.carBody, otherBody, s.part->GetComponent<Rigidbody>(),
                                bumper->GetComponent<Rigidbody>()}) {
            body->SetUseGravity(false);
        }
        s.Simulate(0.02f);
        ASSERT_TRUE(s.joint->active());
        ASSERT_TRUE(joint->active());
        s.carBody->SetVelocity(Vector3(0, 0, 1.5f));
        otherBody->SetVelocity(Vector3(0, 0, -1.5f));
        s.Simulate(0.5f);
        EXPECT_TRUE(s.PartMet(bumper));
        ASSERT_TRUE(s.breaks.empty());
        EXPECT_TRUE(s.joint->active());
        const FixedJoint* held = bumper->GetComponent<FixedJoint>();  // gone once broken
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->active());
        // They bounced apart (or stopped): the hit went through.
        EXPECT_LT(s.carBody->velocity().z, 0.5f);
    }
}
