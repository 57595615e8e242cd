/*
 * Checks how blocks stick together on first contact and come apart under a hard hit. A block
 * counts its collisions in iterator and adds a FixedJoint for contact points that belong to a
 * body; at two collisions isReady is set and joining ends. Most tests place real blocks and let
 * the physics report the contacts, while one calls OnCollisionEnter directly to control the points
 * exactly. Blocks must be in place before the first Run, since the earliest contacts use up the
 * count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/blockScript.h"

using namespace engine;

namespace {

// Blocks of 1 m in a physics world; with floating set they feel no gravity.
class BlockScriptTest : public ::testing::Test {
  protected:
    // The position is set before the components are added, so the body and its box start out where
    // the test wants them. The box keeps its default size, and the script comes last, when the
    // body it joins with is there.
    GameObject* Block(const std::string& name, const Vector3& at, bool floating) {
        GameObject* block = engine.CreateObject(name);
        block->transform().SetPosition(at);
        auto* body = block->AddComponent<Rigidbody>();
        body->SetMass(1.0f);
        body->SetUseGravity(!floating);
        block->AddComponent<BoxCollider>();
        block->AddComponent<blockScript>();
        return block;
    }

    // Has a collider but no Rigidbody, which is what makes it immovable and leaves joints nothing
    // to connect to.
    GameObject* Static(const std::string& name, const Vector3& at, const Vector3& size) {
        GameObject* object = engine.CreateObject(name);
        object->transform().SetPosition(at);
        object->AddComponent<BoxCollider>()->SetSize(size);
        return object;
    }

    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest whole step. Without it a quotient such as 1.9999 would
        // be cut to 1 and the run would fall a step short: 0.04 s has to give 2 frames.
        for (int step = 0; step < static_cast<int>(seconds / 0.02f + 0.5f); ++step) {
            engine.Frame(0.02f);
        }
    }

    // The bodies a block's joints hold it to.
    static std::set<const GameObject*> JoinedTo(const GameObject& block) {
        // A set, so several joints to the same block count as one; the number of contact points
        // per touching face does not matter to the tests.
        std::set<const GameObject*> joined;
        for (const FixedJoint* joint : block.GetComponents<FixedJoint>()) {
            // A joint without a connected body is kept as null, so that it makes the comparison
            // fail instead of vanishing.
            joined.insert(joint->connectedBody() ? &joint->connectedBody()->gameObject() : nullptr);
        }
        return joined;
    }

    Engine engine{5};
    // Taken from the engine above, which therefore has to be declared first.
    PhysicsWorld& world = PhysicsWorld::Of(engine);
};

}  // namespace

TEST_F(BlockScriptTest, ABlockJoinsTheTwoBlocksOfItsFirstContactsAndIgnoresTheThird) {
    // Laid side by side, flush, as the track is built.
    GameObject* middle = Block("middle", {0.0f, 0.0f, 0.0f}, true);
    GameObject* left = Block("left", {-1.0f, 0.0f, 0.0f}, true);
    GameObject* right = Block("right", {1.0f, 0.0f, 0.0f}, true);
    GameObject* late = Block("late", {0.0f, 2.0f, 0.0f}, true);
    // Two steps are enough for the touching faces to be reported. The late block, a metre above,
    // is not involved yet.
    Run(0.04f);
    auto* script = middle->GetComponent<blockScript>();
    EXPECT_TRUE(script->isReady);
    EXPECT_EQ(script->iterator, 2);
    EXPECT_EQ(JoinedTo(*middle), (std::set<const GameObject*>{left, right}));

    // A third block settles on top, slowly enough to leave the joints whole.
    late->GetComponent<Rigidbody>()->SetVelocity({0.0f, -1.0f, 0.0f});
    // The gap is from 0.5 to 1.5 in height, so at 1 m/s the block needs about one second and
    // arrives within the run.
    Run(1.5f);
    // Without proof of the touch, the unchanged count below would also hold if the block had
    // simply missed.
    ASSERT_GT(late->GetComponent<blockScript>()->iterator, 0) << "the late block never arrived";
    EXPECT_EQ(script->iterator, 2);
    EXPECT_EQ(JoinedTo(*middle), (std::set<const GameObject*>{left, right}));
}

TEST_F(BlockScriptTest, StaticGroundAndWallsCountAsContactsButGiveNoJoints) {
    // The ground's top lies at height 0 and the wall's near face at x 0.5. The block, centred at
    // 0.495, sinks 5 mm into the ground and is flush with the wall, so both contacts come at once.
    Static("ground", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
    Static("wall", {1.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 2.0f});
    // Resting on the ground against the wall.
    GameObject* block = Block("block", {0.0f, 0.495f, 0.0f}, false);
    Run(0.1f);
    auto* script = block->GetComponent<blockScript>();
    EXPECT_TRUE(script->isReady);
    EXPECT_TRUE(block->GetComponents<FixedJoint>().empty());

    // A movable block dropped on it later is not joined.
    Block("dropped", {0.0f, 2.0f, 0.0f}, false);
    Run(1.0f);
    // The count stands still at two, which the ground and the wall have used up between them.
    EXPECT_EQ(script->iterator, 2);
    EXPECT_TRUE(block->GetComponents<FixedJoint>().empty());
}

TEST_F(BlockScriptTest, EveryContactPointWithABodyGivesAJointWithTheBlocksLimits) {
    // The three objects are metres apart and no frame is run, so the only collisions are those
    // passed in by hand.
    GameObject* block = Block("block", {0.0f, 0.0f, 0.0f}, true);
    GameObject* other = Block("other", {0.0f, 5.0f, 0.0f}, true);
    GameObject* ground = Static("ground", {0.0f, -5.0f, 0.0f}, {4.0f, 1.0f, 4.0f});
    auto* script = block->GetComponent<blockScript>();
    // Set before the collision, because the limits are handed to a joint when it is made.
    script->breakForce = 150.0f;
    script->breakTorque = 90.0f;

    Collision touch;
    touch.gameObject = other;
    touch.rigidbody = other->GetComponent<Rigidbody>();
    touch.collider = other->GetComponent<BoxCollider>();
    ContactPoint onBody;
    onBody.otherCollider = touch.collider;
    ContactPoint onGround;
    onGround.otherCollider = ground->GetComponent<BoxCollider>();
    // Three points, one of them on the static ground: the decision is made per point by its own
    // collider, not by the body of the whole collision. That gives two joints.
    touch.contacts = {onBody, onGround, onBody};
    script->OnCollisionEnter(touch);

    const std::vector<FixedJoint*> joints = block->GetComponents<FixedJoint>();
    ASSERT_EQ(joints.size(), 2u);
    for (const FixedJoint* joint : joints) {
        // Both joints lead to the same body, so a contact made of more points is held by more
        // joints.
        EXPECT_EQ(joint->connectedBody(), other->GetComponent<Rigidbody>());
        EXPECT_FLOAT_EQ(joint->breakForce(), 150.0f);
        EXPECT_FLOAT_EQ(joint->breakTorque(), 90.0f);
        EXPECT_FALSE(joint->enableCollision());
    }
    // One call counts once, however many points it had.
    EXPECT_EQ(script->iterator, 1);
    EXPECT_FALSE(script->isReady);

    // A contact without points still counts; after two, nothing more is joined.
    script->OnCollisionEnter(Collision{});
    EXPECT_TRUE(script->isReady);
    script->OnCollisionEnter(touch);
    EXPECT_EQ(block->GetComponents<FixedJoint>().size(), 2u);
    EXPECT_EQ(script->iterator, 2);
}

TEST_F(BlockScriptTest, ACarHittingTheStructureHarderThanTheJointsHoldTearsThem) {
    GameObject* base = Block("base", {0.0f, 0.0f, 0.0f}, true);
    GameObject* top = Block("top", {0.0f, 1.0f, 0.0f}, true);
    Run(0.04f);
    // Makes sure there are joints to tear, or the empty lists at the end would prove nothing.
    ASSERT_FALSE(base->GetComponents<FixedJoint>().empty());
    GameObject* car = engine.CreateObject("car");
    car->transform().SetPosition({-6.0f, 1.0f, 0.0f});
    auto* body = car->AddComponent<Rigidbody>();
    body->SetMass(1000.0f);
    body->SetUseGravity(false);
    car->AddComponent<BoxCollider>()->SetSize({2.0f, 0.8f, 1.0f});  // strikes the top one
    // The car's front is at x -5 and the block's face at -0.5, so 4.5 m at 20 m/s take about 0.23
    // s. That leaves over half of the run for pushing the block away.
    body->SetVelocity({20.0f, 0.0f, 0.0f});
    Run(0.5f);
    EXPECT_TRUE(base->GetComponents<FixedJoint>().empty());
    EXPECT_TRUE(top->GetComponents<FixedJoint>().empty());
    EXPECT_GT(top->transform().position().x, 3.0f);
}
