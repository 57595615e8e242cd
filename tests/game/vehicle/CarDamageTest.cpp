/*
 * Checks what collisions and death triggers do to a car: hit points, smoke, fire, broken glass,
 * explosion, thrown wheels, the report to the race and the removal of the wreck. Many tests spawn
 * a car, run a frame, set its hit points and then call OnCollisionEnter or OnTriggerEnter by hand
 * with a contact built by the fixture, so speed and struck point are exact. Two tests let moving
 * bodies meet in the physics instead. One table covers the damage numbers and another the game
 * mode, while the fixture holds the world and track that the steps of a test share.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/content/EffectTemplates.h"
#include "game/foundation/PrefKeys.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/GlassShatter.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;
using cartest::ChildrenNamed;
using cartest::RootsNamed;

namespace {

// What struck the car.
enum class Striker {
    Car,         // another car (tag "Player", with CarControl)
    PlayerBody,  // a body tagged "Player" that is no car
    Wall,        // a static, untagged wall
};

// GoogleTest builds a new fixture for each test and table row, so damage, recorded deaths and
// spawned objects do not carry over.
class CarDamageTest : public ::testing::Test {
  protected:
    // The track has to exist before a test spawns its cars, because the race that records their
    // deaths belongs to it.
    CarDamageTest() { track.Build(world); }

    // The named object has to carry a CarControl, since the pointer is dereferenced at once. Tests
    // that need bumpers, a hood or four panes ask for "car1prefab" instead of the default.
    CarControl& SpawnCar(const Vector3& at = Vector3(0.0f), const char* name = "boxcar") {
        return *world.Spawn(name, at)->GetComponent<CarControl>();
    }

    // The other car drives at that speed (km/h) when the next physics step begins.
    void DriveAt(CarControl& other, float kmh) {
        // Velocity is in m/s, so 60 km/h becomes about 16.67. The frame that follows lets the car
        // drive one step at that speed before a contact names it as the striker; it moves only
        // about 0.33 m in that time.
        other.GetComponent<Rigidbody>()->SetVelocity(other.transform().forward() * (kmh / 3.6f));
        world.engine.Frame(0.02f);
    }

    // Strikers stand 12 m to either side of the origin or 30 m ahead of it, clear of a car placed
    // there, so they add no physical contact to the one a test reports by hand. Each call creates
    // a new object.
    Collider& MakeStriker(Striker kind) {
        switch (kind) {
            case Striker::Car:
                return *SpawnCar({12.0f, 0.0f, 0.0f}).GetComponent<BoxCollider>();
            case Striker::PlayerBody: {
                GameObject* body = world.engine.CreateObject("looseHood");
                body->SetTag("Player");
                body->transform().SetPosition({-12.0f, 0.0f, 0.0f});
                body->AddComponent<Rigidbody>()->SetUseGravity(false);
                return *body->AddComponent<BoxCollider>();
            }
            // The wall is built below the switch, which gives the function a return on every path.
            case Striker::Wall:
                break;
        }
        GameObject* wall = world.engine.CreateObject("wall");
        wall->transform().SetPosition({0.0f, 0.0f, 30.0f});
        return *wall->AddComponent<BoxCollider>();
    }

    // A contact of `other` with the car, closing at that speed (m/s), at the car's local z (none:
    // a contact without contact points).
    static Collision HitBy(CarControl& car, Collider& other, float relativeSpeed,
                           std::optional<float> localZ) {
        Collision hit;
        // The direction has length 1 (0.36 + 0.64), so the magnitude of the velocity equals
        // relativeSpeed: 5 gives (3, 0, -4), whose length is 5. Thresholds can therefore be tested
        // by passing the plain speed.
        hit.relativeVelocity = Vector3(0.6f, 0.0f, -0.8f) * relativeSpeed;
        hit.collider = &other;
        hit.gameObject = &other.gameObject();
        hit.rigidbody = other.attachedRigidbody();
        if (localZ) {
            ContactPoint point;
            // Contact points are in world space. Going through the car's transform keeps the local
            // z right wherever the car was spawned.
            point.point = car.transform().TransformPoint({0.3f, 0.6f, *localZ});
            point.thisCollider = car.GetComponent<BoxCollider>();
            point.otherCollider = &other;
            hit.contacts.push_back(point);
        }
        return hit;
    }

    Collision WallHit(CarControl& car, float relativeSpeed) {
        return HitBy(car, MakeStriker(Striker::Wall), relativeSpeed, 0.0f);
    }

    // The first pane stands for the whole car here, so the car needs at least one entry in
    // shatteredParts. The test of the four-pane car checks every pane.
    static bool Shattered(CarControl& car) {
        return car.shatteredParts[0]->GetComponent<GlassShatter>()->shattered();
    }

    // The wheel models and wheel collider objects of a car, held until they are gone.
    struct Wheels {
        std::vector<TransformRef> models;
        std::vector<Ref<GameObject>> colliders;
    };
    // Call this before the car dies. Death detaches the models and deactivates the collider
    // objects, and the refs taken here still reach them afterwards and turn null once a model is
    // destroyed.
    static Wheels WheelsOf(CarControl& car) {
        Wheels wheels;
        for (WheelCollider* wheel : car.carController()->wheels()) {
            wheels.models.emplace_back(wheel->wheelModel());
            wheels.colliders.emplace_back(&wheel->gameObject());
        }
        return wheels;
    }

    // Death pins the hit points at -1 however far the damage went below zero, and it stops both
    // the engine and the controls.
    static void ExpectDead(CarControl& car) {
        EXPECT_FLOAT_EQ(car.hitPoints, -1.0f);
        EXPECT_FALSE(car.isAlife);
        EXPECT_FALSE(car.carController()->engineRunning);
        EXPECT_FALSE(car.carController()->canControl);
    }

    // A death may use either of the two test explosions, so both names are counted. Only root
    // objects count, which also proves that the explosion is not a child of the car.
    int Explosions() {
        return RootsNamed(world, cartest::kTestExplosions[0]) +
               RootsNamed(world, cartest::kTestExplosions[1]);
    }

    // Declared before the track, so it is constructed first and destroyed last, and the track
    // never outlives its world.
    cartest::CarWorld world;
    cartest::TestTrack track;
};

// One row holds the state before the hit, the contact, and the expected state after it.
// strikerSpeed is used only when the striker is a car.
struct ImpactCase {
    const char* name;
    float hitPoints;      // before the hit
    float armour;         // coefficientArmor
    float relativeSpeed;  // m/s
    Striker striker;
    float strikerSpeed;      // km/h of the other car
    std::optional<float> z;  // where the car is struck, along its length
    float hitPointsAfter;
    bool smoke, fire, dead, shattered;
};

// GoogleTest prints the parameter of a failing row through this operator; without it the output
// would be the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ImpactCase& c) {
    return out << c.name;
}

class ImpactTable : public CarDamageTest, public ::testing::WithParamInterface<ImpactCase> {};

}  // namespace

// The rows fit a position term of armour * (1 - z / 2), plus a third of the other car's speed in
// km/h. At z = -2 the term is 2, at 0 it is 1 and at 2 it is 0. With armour 2 and a striker at 60
// the loss is 4 + 20 = 24, which leaves 76 of 100.
TEST_P(ImpactTable, HitPointsGlassSmokeFireAndDeath) {
    const ImpactCase& c = GetParam();
    CarControl& car = SpawnCar();
    Collider& striker = MakeStriker(c.striker);
    world.engine.Frame(0.02f);
    if (c.striker == Striker::Car) DriveAt(*striker.GetComponent<CarControl>(), c.strikerSpeed);
    // Set after the frames above, so nothing that runs in them can change the starting values of
    // the row.
    car.hitPoints = c.hitPoints;
    car.coefficientArmor = c.armour;

    car.OnCollisionEnter(HitBy(car, striker, c.relativeSpeed, c.z));

    // The striker's speed goes from km/h to m/s and back, so the result is compared with a small
    // tolerance.
    EXPECT_NEAR(car.hitPoints, c.hitPointsAfter, 1e-3f);
    EXPECT_EQ(car.isSmoke, c.smoke);
    EXPECT_EQ(car.isFire, c.fire);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestSmoke), c.smoke ? 1 : 0);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestFire), c.fire ? 1 : 0);
    EXPECT_EQ(car.isAlife, !c.dead);
    EXPECT_EQ(track.race->deaths.size(), c.dead ? 1u : 0u);
    if (c.dead) ExpectDead(car);
    EXPECT_EQ(Shattered(car), c.shattered);
}

// Several rows come in pairs around a strict limit: 5 m/s is ignored but 5.01 counts, and 15 m/s
// keeps the glass but 16 breaks it. Fire needs hit points below zero, while smoke starts earlier.
// The last argument turns each row's name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CarDamage, ImpactTable,
    ::testing::Values(
        // Exactly 5 m/s is no impact at all.
        ImpactCase{"SpeedExactly5", 100, 1, 5.0f, Striker::Car, 60, -2.0f, 100, false, false, false,
                   false},
        ImpactCase{"Speed5_01", 100, 1, 5.01f, Striker::Car, 0, -2.0f, 98, false, false, false,
                   false},
        // Tail hit by a car at 60: 2 + 60 / 3.
        ImpactCase{"TailHitAt60", 100, 1, 10, Striker::Car, 60, -2.0f, 78, false, false, false,
                   false},
        // Armour scales where the car is struck, not the other car's speed.
        ImpactCase{"ArmourScalesOnlyThePosition", 100, 2, 10, Striker::Car, 60, -2.0f, 76, false,
                   false, false, false},
        // Nose first into a standing car: nothing.
        ImpactCase{"NoseFirstIntoAStandingCar", 100, 1, 10, Striker::Car, 0, 2.0f, 100, false,
                   false, false, false},
        ImpactCase{"NoContactPointCountsZAsZero", 100, 1, 10, Striker::Car, 0, std::nullopt, 99,
                   false, false, false, false},
        ImpactCase{"PlayerBodyWithoutCarDealsThePositionTerm", 100, 1, 10, Striker::PlayerBody, 0,
                   -2.0f, 98, false, false, false, false},
        // Landing on exactly 0 smokes but lives.
        ImpactCase{"LandsOnZero", 2, 1, 10, Striker::Car, 0, -2.0f, 0, true, false, false, false},
        // 40 - (2 + 129 / 3) = -5: pinned at -1, dead, smoking and burning at once.
        ImpactCase{"FortyToMinusFive", 40, 1, 10, Striker::Car, 129, -2.0f, -1, true, true, true,
                   false},
        // Walls cost nothing, but a car already low on health starts to smoke.
        ImpactCase{"WallScrapeAt20HitPoints", 20, 1, 6, Striker::Wall, 0, -2.0f, 20, true, false,
                   false, false},
        ImpactCase{"SlowWallScrapeAt20HitPoints", 20, 1, 5, Striker::Wall, 0, -2.0f, 20, false,
                   false, false, false},
        ImpactCase{"WallAt16ShattersTheGlass", 100, 1, 16, Striker::Wall, 0, 0.0f, 100, false,
                   false, false, true},
        ImpactCase{"WallAt15KeepsTheGlass", 100, 1, 15, Striker::Wall, 0, 0.0f, 100, false, false,
                   false, false}),
    [](const ::testing::TestParamInfo<ImpactCase>& info) { return info.param.name; });

// Zero is still alive; only going below it kills. The first hit takes 2 - 2 = 0, a contact at
// exactly 5 m/s changes nothing, and the hit at z = 1 costs 1 - 1 / 2 = 0.5, which brings the car
// under zero and so to -1.
TEST_F(CarDamageTest, ACarOnZeroDiesOnTheNextDamagingHitAndReportsItOnce) {
    CarControl& car = SpawnCar();
    Collider& striker = MakeStriker(Striker::Car);
    world.engine.Frame(0.02f);
    car.hitPoints = 2.0f;
    car.OnCollisionEnter(HitBy(car, striker, 10, -2.0f));
    ASSERT_FLOAT_EQ(car.hitPoints, 0.0f);
    ASSERT_TRUE(car.isAlife);

    car.OnCollisionEnter(HitBy(car, striker, 5.0f, -2.0f));  // no impact
    EXPECT_TRUE(car.isAlife);
    car.OnCollisionEnter(HitBy(car, striker, 6.0f, 1.0f));  // 0.5
    ExpectDead(car);
    EXPECT_TRUE(car.isFire);
    ASSERT_EQ(track.race->deaths, std::vector<GameObject*>{&car.gameObject()});

    // A wreck stays at -1 and is not reported again; its smoke and fire are not doubled.
    car.OnCollisionEnter(HitBy(car, striker, 30.0f, -2.0f));
    EXPECT_FLOAT_EQ(car.hitPoints, -1.0f);
    EXPECT_EQ(track.race->deaths.size(), 1u);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestSmoke), 1);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestFire), 1);
    EXPECT_EQ(Explosions(), 1);
}

TEST_F(CarDamageTest, SmokeAndFireStartAtTheirNodesAndMoveWithTheCar) {
    // Spawned away from the origin, so an effect placed in local instead of world coordinates
    // would miss its node.
    CarControl& car = SpawnCar({3.0f, 0.0f, -4.0f});
    Collider& striker = MakeStriker(Striker::Car);
    world.engine.Frame(0.02f);
    // The hit costs 2, so the car ends below zero and smoke and fire start together.
    car.hitPoints = 1.0f;
    car.OnCollisionEnter(HitBy(car, striker, 10, -2.0f));

    // Finding both effects under the car's transform is what shows that they move with it.
    Transform* smoke = car.transform().Find(cartest::kTestSmoke);
    Transform* fire = car.transform().Find(cartest::kTestFire);
    ASSERT_TRUE(smoke && fire);
    EXPECT_NEAR(glm::length(smoke->position() - car.smoke->position()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(fire->position() - car.fire->position()), 0.0f, 1e-4f);
}

TEST_F(CarDamageTest, TheDyingCarExplodesAtItsSmokeNodeAndThrowsOffItsWheels) {
    CarControl& car = SpawnCar({0.0f, 0.0f, 5.0f});
    world.engine.Frame(0.02f);
    // The thrown wheels should inherit this motion, which the position check further down relies
    // on.
    car.GetComponent<Rigidbody>()->SetVelocity({0.0f, 0.0f, 10.0f});
    const Wheels wheels = WheelsOf(car);
    ASSERT_EQ(wheels.models.size(), 4u);
    // Read before the death, because the explosion is compared with where the node was at that
    // moment.
    const Vector3 smokeAt = car.smoke->position();

    // This hit takes only 2 of the full hit points and leaves the car alive. Setting them to zero
    // afterwards makes the next hit the deadly one.
    car.OnCollisionEnter(HitBy(car, MakeStriker(Striker::Car), 10.0f, -2.0f));
    car.hitPoints = 0.0f;
    car.OnCollisionEnter(HitBy(car, MakeStriker(Striker::Car), 40.0f, -2.0f));
    ExpectDead(car);

    // One explosion of the catalogue's, where the smoke comes out, left behind by the car.
    ASSERT_EQ(Explosions(), 1);
    GameObject* boom = world.engine.Find(cartest::kTestExplosions[0]);
    if (!boom) boom = world.engine.Find(cartest::kTestExplosions[1]);
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->transform().parent(), nullptr);
    EXPECT_NEAR(glm::length(boom->transform().position() - smokeAt), 0.0f, 1e-4f);

    // Each model becomes a loose body of its own: out of the hierarchy, with mass and a sphere to
    // roll on, while the object of its wheel collider is switched off.
    for (size_t i = 0; i < 4; ++i) {
        Transform* model = wheels.models[i].get();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->parent(), nullptr);
        auto* body = model->gameObject().GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->mass(), 20.0f);
        EXPECT_EQ(body->interpolation(), Interpolation::Interpolate);
        auto* sphere = model->gameObject().GetComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_FLOAT_EQ(sphere->radius(), 0.3f);
        EXPECT_FALSE(wheels.colliders[i]->activeSelf());
    }
    // The wheels roll on the way the car was going.
    cartest::Run(world, 0.5f);
    // The car stood at z = 5 and drove at 10 m/s, which is 5 m in half a second without losses.
    // The check asks for only 2 m beyond 6.3, leaving room for friction and bounces.
    EXPECT_GT(wheels.models[0]->position().z, 5.0f + 1.3f + 2.0f);

    // Thrown wheels last about three seconds: after 0.5 + 2.4 = 2.9 s all are still there, and at
    // 3.1 s they are gone.
    cartest::Run(world, 2.4f);
    for (const TransformRef& model : wheels.models) EXPECT_NE(model.get(), nullptr);
    cartest::Run(world, 0.2f);
    for (const TransformRef& model : wheels.models) EXPECT_EQ(model.get(), nullptr);
}

// With nothing to choose from, the death must skip the explosion and still go through its other
// steps: the report to the race and the throwing of the wheels.
TEST_F(CarDamageTest, AnEmptyExplosionListGivesNoExplosionButTheCarStillDies) {
    track.catalogue.Explosion.clear();
    CarControl& car = SpawnCar();
    world.engine.Frame(0.02f);
    const Wheels wheels = WheelsOf(car);
    car.hitPoints = 0.0f;
    car.OnCollisionEnter(HitBy(car, MakeStriker(Striker::Car), 20.0f, -2.0f));
    ExpectDead(car);
    EXPECT_EQ(Explosions(), 0);
    EXPECT_EQ(track.race->deaths.size(), 1u);
    for (const TransformRef& model : wheels.models) EXPECT_EQ(model->parent(), nullptr);
}

TEST_F(CarDamageTest, ACarWithNoWheelsDiesWithoutThrowingAny) {
    CarControl& car = SpawnCar();
    world.engine.Frame(0.02f);
    for (WheelCollider* wheel : car.carController()->wheels()) {
        world.engine.Destroy(&wheel->gameObject());
    }
    // The destroyed wheels are out of the controller's list once this frame has run, and the
    // assertion below makes sure the death really meets an empty list.
    world.engine.Frame(0.02f);
    ASSERT_TRUE(car.carController()->wheels().empty());
    car.hitPoints = 0.0f;
    car.OnCollisionEnter(HitBy(car, MakeStriker(Striker::Car), 20.0f, -2.0f));
    ExpectDead(car);
    EXPECT_EQ(Explosions(), 1);
}

TEST_F(CarDamageTest, AGarageCarTakesDamageAndDiesWithoutARace) {
    // The garage has to be entered before the car is spawned, so that the car comes up with
    // neither a race controller nor a main scene.
    world.Enter(SceneNames::garage);
    CarControl& car = SpawnCar();
    Collider& striker = MakeStriker(Striker::Car);
    world.engine.Frame(0.02f);
    ASSERT_FALSE(car.raceController);
    ASSERT_FALSE(car.mainScene);

    car.OnCollisionEnter(HitBy(car, striker, 20.0f, -2.0f));
    EXPECT_FLOAT_EQ(car.hitPoints, 98.0f);
    // A hit of 2 leaves 23, low enough for the smoke flag though the car still lives. The flags
    // change here even though no effect objects appear.
    car.hitPoints = 25.0f;
    car.OnCollisionEnter(HitBy(car, striker, 20.0f, -2.0f));
    EXPECT_TRUE(car.isSmoke);
    car.hitPoints = 0.0f;
    car.OnCollisionEnter(HitBy(car, striker, 20.0f, -2.0f));
    ExpectDead(car);
    EXPECT_TRUE(car.isFire);
    // Without a race scene there are no effects to show, and the car stays.
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestSmoke), 0);
    // Longer than the three seconds after which a battle royal wreck is removed.
    cartest::Run(world, 3.2f);
    EXPECT_FALSE(car.gameObject().destroyRequested());
}

TEST_F(CarDamageTest, EnteringADeathTriggerKillsAtOnceWithoutSmokeOrFire) {
    CarControl& car = SpawnCar({0.0f, 0.0f, -6.0f});
    GameObject* pit = world.engine.CreateObject("pit");
    pit->SetTag("deathTrigger");
    pit->transform().SetPosition({0.0f, 0.5f, 4.0f});
    auto* volume = pit->AddComponent<BoxCollider>();
    // The trigger is 2 m deep around z = 4, so it spans 3 to 5. From z = -6 at 15 m/s the car
    // covers up to 9 m in the 0.6 s run, which takes its nose well into it.
    volume->SetSize({6.0f, 3.0f, 2.0f});
    volume->SetIsTrigger(true);
    world.engine.Frame(0.02f);
    const Wheels wheels = WheelsOf(car);
    car.GetComponent<Rigidbody>()->SetVelocity({0.0f, 0.0f, 15.0f});

    cartest::Run(world, 0.6f);

    ASSERT_EQ(track.race->deaths, std::vector<GameObject*>{&car.gameObject()});
    // A trigger death also ends at -1 hit points, but it does not pass through the damage steps
    // that start smoke and fire.
    ExpectDead(car);
    EXPECT_FALSE(car.isSmoke);
    EXPECT_FALSE(car.isFire);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestSmoke), 0);
    EXPECT_EQ(ChildrenNamed(car.transform(), cartest::kTestFire), 0);
    EXPECT_EQ(Explosions(), 1);
    for (const TransformRef& model : wheels.models) EXPECT_EQ(model->parent(), nullptr);

    // A wreck falling into another one is not reported again.
    car.OnTriggerEnter(*volume);
    EXPECT_EQ(track.race->deaths.size(), 1u);
    EXPECT_EQ(Explosions(), 1);
}

// Both cars must be judged by speeds from before the impact. Once the solver has acted, the
// standing car is already moving and the rammer has slowed, and both results would be wrong.
TEST_F(CarDamageTest, ACarRammingAStandingCarNoseFirstLosesNothing) {
    // Real bodies: the rammer's nose meets the standing car's tail.
    CarControl& rammer = SpawnCar({0.0f, 0.0f, -10.0f});
    CarControl& standing = SpawnCar({0.0f, 0.0f, 0.0f});
    world.engine.Frame(0.02f);
    rammer.GetComponent<Rigidbody>()->SetVelocity({0.0f, 0.0f, 20.0f});  // 72 km/h

    cartest::Run(world, 0.5f);

    // Meeting at 20 m/s is above the glass limit, so broken glass proves the contact. Without this
    // check the rammer's full hit points would also pass if the cars had missed each other.
    ASSERT_TRUE(Shattered(standing)) << "the cars did not meet";
    EXPECT_TRUE(Shattered(rammer));
    // The rammer was struck on its nose by a car that stood still.
    EXPECT_NEAR(rammer.hitPoints, 100.0f, 0.1f);
    // The standing car: 2 for its tail, and the rammer's speed before the impact, 72 / 3.
    EXPECT_NEAR(standing.hitPoints, 100.0f - 2.0f - 24.0f, 0.2f);
}

TEST_F(CarDamageTest, ABumperStillHeldOnHitsWithItsCarsSpeed) {
    CarControl& car = SpawnCar();
    // A race car's shown bumper rides beside it on its joint.
    CarControl& rammer = SpawnCar({0.0f, 0.0f, -20.0f}, "car1prefab");
    rammer.frontBumperIndex = 3;
    // Taken before SetBumpers, which moves the chosen bumper out of the hierarchy, where this
    // search would no longer find it.
    GameObject& bumper = rammer.frontBumpers->transform().Find("bf3")->gameObject();
    rammer.SetBumpers();
    ASSERT_EQ(bumper.transform().parent(), nullptr);
    world.engine.Frame(0.02f);
    DriveAt(rammer, 60.0f);

    Collider& bumperCollider =
        *bumper.transform().Find("Collider")->gameObject().GetComponent<BoxCollider>();
    // The struck collider belongs to the bumper's own body, and the bumper has no parent. Its car
    // therefore cannot be found by climbing the hierarchy, yet the hit must still count that car's
    // 60 / 3 = 20.
    ASSERT_EQ(bumperCollider.attachedRigidbody(), bumper.GetComponent<Rigidbody>());
    car.OnCollisionEnter(HitBy(car, bumperCollider, 10.0f, -2.0f));
    EXPECT_NEAR(car.hitPoints, 100.0f - 2.0f - 20.0f, 0.01f);
}

TEST_F(CarDamageTest, AComputerCarHitByAnotherCarChasesAgain) {
    CarControl& bot = SpawnCar();
    auto* driver = bot.gameObject().AddComponent<AiDriver>();
    Collider& other = MakeStriker(Striker::Car);
    track.race->sceneCars = {&other.gameObject(), &bot.gameObject()};
    world.engine.Frame(0.02f);

    // Any contact with a car, however slow, and never one with a wall.
    driver->target = nullptr;
    bot.OnCollisionEnter(HitBy(bot, MakeStriker(Striker::Wall), 20.0f, 0.0f));
    EXPECT_EQ(driver->target.get(), nullptr);
    bot.OnCollisionEnter(HitBy(bot, other, 0.5f, 0.0f));
    EXPECT_EQ(driver->target.get(), &other.transform());
    // Neither contact costs anything: walls do no damage, and 0.5 m/s is far below the damage
    // limit although it is enough to set the target.
    EXPECT_FLOAT_EQ(bot.hitPoints, 100.0f);
}

namespace {

struct WreckCase {
    const char* name;
    bool battleRoyal;  // the race scene's mode
    bool removed;
};

class WreckTable : public CarDamageTest, public ::testing::WithParamInterface<WreckCase> {};

}  // namespace

// The real car: its panels and bumpers left the hierarchy when the race built it.
TEST_P(WreckTable, ABattleRoyalWreckIsRemovedWithItsPartsThreeSecondsAfterDeath) {
    // The mode is chosen before the car is spawned, so it is already in place while the car starts
    // up.
    track.scene->battleRoyal = GetParam().battleRoyal;
    CarControl& car = SpawnCar(Vector3(0.0f), "car1prefab");
    car.frontBumperIndex = 3;
    const Ref<GameObject> bumper = &car.frontBumpers->transform().Find("bf3")->gameObject();
    car.SetBumpers();
    world.engine.Frame(0.02f);
    // The hood and the bumper are roots by now, so destroying the car's object would not take them
    // along. The wreck's removal has to deal with them separately, and the refs show whether it
    // did.
    const Ref<GameObject> hood = car.hood;
    ASSERT_EQ(hood->transform().parent(), nullptr);
    ASSERT_EQ(bumper->transform().parent(), nullptr);
    const Ref<GameObject> wreck = &car.gameObject();

    GameObject* pit = world.engine.CreateObject("pit");
    pit->SetTag("deathTrigger");
    car.OnTriggerEnter(*pit->AddComponent<BoxCollider>());
    ASSERT_FALSE(car.isAlife);

    // 2.9 s after the death the wreck must still be there in both modes; the further 0.2 s pass
    // the three-second mark. In a lap race the car and its parts stay.
    cartest::Run(world, 2.9f);
    ASSERT_TRUE(wreck);
    EXPECT_FALSE(wreck->destroyRequested());
    cartest::Run(world, 0.2f);
    EXPECT_EQ(!wreck, GetParam().removed);
    EXPECT_EQ(!hood, GetParam().removed);
    EXPECT_EQ(!bumper, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(CarDamage, WreckTable,
                         ::testing::Values(WreckCase{"BattleRoyal", true, true},
                                           WreckCase{"LapRace", false, false}),
                         [](const ::testing::TestParamInfo<WreckCase>& info) {
                             return info.param.name;
                         });

TEST_F(CarDamageTest, AHardHitShattersEveryWindowOfTheCarOnce) {
    // The shards counted below come from these templates, so they are registered before any glass
    // breaks.
    RegisterEffectTemplates(world.engine);
    CarControl& car = SpawnCar(Vector3(0.0f), "car1prefab");
    world.engine.Frame(0.02f);
    ASSERT_EQ(car.shatteredParts.size(), 4u);

    car.OnCollisionEnter(WallHit(car, 15.0f));
    for (const Ref<GameObject>& pane : car.shatteredParts) EXPECT_TRUE(pane->activeSelf());
    EXPECT_EQ(RootsNamed(world, "glassShards"), 0);

    // Measured while the pane is still active and whole, as the shards have to appear at this
    // point.
    const Vector3 windshieldMiddle =
        car.shatteredParts[0]->GetComponent<MeshRenderer>()->worldBounds().center;
    car.OnCollisionEnter(WallHit(car, 16.0f));
    for (const Ref<GameObject>& pane : car.shatteredParts) {
        EXPECT_FALSE(pane->activeSelf()) << pane->name();
    }
    EXPECT_EQ(RootsNamed(world, "glassShards"), 4);
    // The first pane's shards fall from where it was.
    GameObject* shards = world.engine.Find("glassShards");
    ASSERT_NE(shards, nullptr);
    EXPECT_NEAR(glm::length(shards->transform().position() - windshieldMiddle), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(car.hitPoints, car.defaultHitpoints);

    // Broken panes must not break again, so even a harder hit leaves the count at four.
    car.OnCollisionEnter(WallHit(car, 30.0f));
    EXPECT_EQ(RootsNamed(world, "glassShards"), 4);
}
