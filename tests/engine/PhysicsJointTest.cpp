#include <functional>
#include <limits>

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
