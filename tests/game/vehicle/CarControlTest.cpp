#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "game/foundation/PrefKeys.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;
using cartest::ShownChildren;

namespace {

// Every store key is this name followed by a suffix, for example car9wheelIndex.
constexpr const char* kCarName = "car9";
// All eleven indices a car keeps. Tests walk this list to show that none is left out when the
// store is written or left alone.
constexpr const char* kSuffixes[] = {"wheelIndex",         "engineTuningIndex", "brakesTuningIndex",
                                     "controlTuningIndex", "frontBumperIndex",  "rearBumperIndex",
                                     "bodyTextureIndex",   "hoodIndex",         "trunkIndex",
                                     "LDoorIndex",         "RDoorIndex"};

GameObject* Child(Engine& e, Transform* parent, const std::string& name,
                  const char* tag = nullptr) {
    GameObject* child = e.CreateObject(name, parent);
    // Without a tag argument the object keeps the one it was created with.
    if (tag) child->SetTag(tag);
    return child;
}

// A car with the component's start values and every variant the assembly looks for, but no
// meshes: wheels fl0..fl14 on four nodes, bumpers bf1..bf18 and br1..br18, the four panels
// (bodies of their own), and one body renderer with a skin material and a chrome one.
GameObject* BuildTestCar(Engine& e) {
    GameObject* root = e.CreateObject("testcar");
    root->AddComponent<Rigidbody>()->SetMass(1200.0f);
    auto* box = root->AddComponent<BoxCollider>();
    box->SetSize({1.8f, 0.6f, 4.0f});
    box->SetCenter({0.0f, 0.6f, 0.0f});
    auto* controller = root->AddComponent<VehicleController>();
    auto* car = root->AddComponent<CarControl>();
    // Set while the template is still being built, since the name is needed for the first look
    // into the store.
    car->carName = kCarName;

    const char* corners[4][2] = {{"FrontLeftWheel", "fl"},
                                 {"FrontRightWheel", "fr"},
                                 {"RearLeftWheel", "rl"},
                                 {"RearRightWheel", "rr"}};
    Transform* nodes[4];
    for (int i = 0; i < 4; ++i) {
        GameObject* node = Child(e, &root->transform(), corners[i][0]);
        // Odd entries are on the right and the first two in front. For i = 2 this gives -0.8 and
        // -1.3, the rear left corner.
        node->transform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0.35f, i < 2 ? 1.3f : -1.3f});
        // Variants 0 to 14, all hidden at first, so a wheel seen later was switched on by the car.
        for (int v = 0; v < 15; ++v) {
            Child(e, &node->transform(), corners[i][1] + std::to_string(v), "tuning")
                ->SetActive(false);
        }
        nodes[i] = &node->transform();
    }
    // The car reaches the wheel variants through these four nodes, so they must be filled in
    // before it is assembled.
    controller->FrontLeftWheel = nodes[0];
    controller->FrontRightWheel = nodes[1];
    controller->RearLeftWheel = nodes[2];
    controller->RearRightWheel = nodes[3];

    // Gives a part a body of its own and returns it for chaining. Interpolation is switched on
    // here so that a test can tell when the car turns it off.
    auto body = [&](GameObject* part) {
        auto* rb = part->AddComponent<Rigidbody>();
        rb->SetInterpolation(Interpolation::Interpolate);
        part->AddComponent<BoxCollider>()->SetSize(Vector3(0.2f));
        return part;
    };
    for (auto [holder, prefix, z] :
         {std::tuple{&car->frontBumpers, "bf", 2.1f}, std::tuple{&car->rearBumpers, "br", -2.1f}}) {
        // The second letter of the prefix tells the two holders apart: bf is the front one, br the
        // rear one.
        GameObject* object = Child(e, &root->transform(), prefix[1] == 'f' ? "front" : "rear");
        object->transform().SetLocalPosition({0.0f, 0.4f, z});
        // Counts from 1, as index 0 stands for no bumper and has no object.
        for (int v = 1; v <= 18; ++v) {
            body(Child(e, &object->transform(), prefix + std::to_string(v), "tuning"))
                ->SetActive(false);
        }
        *holder = object;
    }
    // Unlike wheels and bumpers a panel has a single object and stays active; its index changes
    // the hit points, not the look.
    car->hood = body(Child(e, &root->transform(), "hood"));
    car->hood->transform().SetLocalPosition({0.0f, 1.0f, 1.4f});
    car->trunk = body(Child(e, &root->transform(), "trunk"));
    car->trunk->transform().SetLocalPosition({0.0f, 1.0f, -1.6f});
    car->LDoor = body(Child(e, &root->transform(), "LDoor"));
    car->LDoor->transform().SetLocalPosition({-0.95f, 0.6f, 0.0f});
    car->RDoor = body(Child(e, &root->transform(), "RDoor"));
    car->RDoor->transform().SetLocalPosition({0.95f, 0.6f, 0.0f});

    GameObject* shell = Child(e, &root->transform(), "Body");
    shell->AddComponent<MeshFilter>();
    auto* renderer = shell->AddComponent<MeshRenderer>();
    // The word skin in a material's name marks it for repainting. The second material lacks it and
    // has a picture of its own, so that a wrong overwrite is noticed.
    renderer->sharedMaterials = {MakeMaterial("paint skin", Color{}),
                                 MakeMaterial("chrome", Color{})};
    renderer->sharedMaterials[1]->mainTexture = "chromePicture";
    car->bodyMeshes = {renderer};
    // Three pictures make 0 to 2 the valid skin indices.
    car->bodyTextures = {"skinA", "skinB", "skinC"};
    Child(e, &root->transform(), "fire");
    Child(e, &root->transform(), "Smoke");
    return root;
}

// The race controller of a test track: a list of cars.
class TestRaceController : public RaceControllerLink {
  public:
    // The tests change this list directly, even after the cars were made, to stage different
    // races.
    std::vector<Ref<GameObject>> sceneCars;
    int RaceCarCount() const override { return static_cast<int>(sceneCars.size()); }
    // Does no range check: an index must be from 0 to one less than the count, so with an empty
    // list no call is allowed.
    GameObject* RaceCar(int index) const override {
        return sceneCars[static_cast<size_t>(index)].get();
    }
};

class TestRaceScene : public RaceSceneLink {
  public:
    bool IsDerbyTrack() const override { return true; }
    bool IsBattleRoyalTrack() const override { return false; }
    const GameConstants* Catalogue() const override { return nullptr; }
};

// The garage's car figures panel: what it was shown.
class TestSpecs : public CarSpecsLink {
  public:
    // Copies the figures at the moment of the call, which lets a test see whether the car was
    // already tuned when it reported itself.
    void UpdateSpecs(GameObject& car) override {
        shownCar = &car;
        shownTorque = car.GetComponent<VehicleController>()->engineTorque;
        shownHitPoints = car.GetComponent<CarControl>()->hitPoints;
    }
    GameObject* shownCar = nullptr;
    float shownTorque = 0.0f;
    float shownHitPoints = 0.0f;
};

class CarControlTest : public ::testing::Test {
  protected:
    // Registered once per test, before anything can be spawned by that name.
    CarControlTest() { world.engine.templates().Register("testcar", BuildTestCar); }

    // A test car made in that scene, after the given store values.
    CarControl& Make(const std::string& scene = SceneNames::garage,
                     const std::map<std::string, int>& stored = {}) {
        // The order matters: the scene first, then the stored values, then the car, which reads
        // both while it is being made. Values a test stored earlier stay in force.
        world.Enter(scene);
        for (const auto& [suffix, value] : stored) world.store.SetInt(kCarName + suffix, value);
        GameObject* car = world.Spawn("testcar");
        return *car->GetComponent<CarControl>();
    }

    static VehicleController& Controller(CarControl& car) { return *car.carController(); }

    static std::vector<std::string> ShownWheels(CarControl& car) {
        std::vector<std::string> shown;
        VehicleController& c = Controller(car);
        // Goes through the nodes as front left, front right, rear left, rear right, so expected
        // lists have to be written in that order. The casts give the four entries one common
        // pointer type.
        for (Transform* node :
             {static_cast<Transform*>(c.FrontLeftWheel), static_cast<Transform*>(c.FrontRightWheel),
              static_cast<Transform*>(c.RearLeftWheel),
              static_cast<Transform*>(c.RearRightWheel)}) {
            for (const std::string& name : ShownChildren(*node)) shown.push_back(name);
        }
        return shown;
    }

    const std::string& SkinShown(CarControl& car) {
        // Looks at the first material only, which is the one marked as skin.
        return car.bodyMeshes[0]->sharedMaterials[0]->mainTexture;
    }

    cartest::CarWorld world;
};

}  // namespace

TEST_F(CarControlTest, AFreshStoreBuildsTheStockCarAndWritesEveryIndexAsZero) {
    CarControl& car = Make();
    // A missing key is created with 0, so after the first spawn all eleven are present.
    for (const char* suffix : kSuffixes) {
        const std::string key = std::string(kCarName) + suffix;
        EXPECT_TRUE(world.store.HasKey(key)) << key;
        EXPECT_EQ(world.store.GetInt(key), 0) << key;
    }
    EXPECT_EQ(ShownWheels(car), (std::vector<std::string>{"fl0", "fr0", "rl0", "rr0"}));
    EXPECT_EQ(SkinShown(car), "skinA");
    // No bumper shows because 0 means none, whereas for wheels and skins 0 is a real variant.
    EXPECT_TRUE(ShownChildren(car.frontBumpers->transform()).empty());
    EXPECT_TRUE(ShownChildren(car.rearBumpers->transform()).empty());
    for (GameObject* part : {car.hood.get(), car.trunk.get(), car.LDoor.get(), car.RDoor.get()}) {
        EXPECT_TRUE(part->activeSelf()) << part->name();
    }
    EXPECT_FLOAT_EQ(car.hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(Controller(car).engineTorque, 100.0f);
    EXPECT_FLOAT_EQ(Controller(car).maxspeed, 120.0f);
    EXPECT_FLOAT_EQ(Controller(car).brakeTorque, 1500.0f);
    // Missing keys are normal for a new player and must not be reported as bad values.
    EXPECT_EQ(world.WarningsAbout(kCarName), 0);
}

TEST_F(CarControlTest, ReturnIndexWritesAMissingKeyAsZeroAndReadsAStoredOne) {
    CarControl& car = Make();
    world.store.SetInt("car9engineTuningIndex", 3);
    EXPECT_EQ(car.ReturnIndex("engineTuningIndex"), 3);
    // Confirms that the key is absent first, so its presence later can only come from the read.
    EXPECT_FALSE(world.store.HasKey("car9somethingNew"));
    EXPECT_EQ(car.ReturnIndex("somethingNew"), 0);
    ASSERT_TRUE(world.store.HasKey("car9somethingNew"));
    EXPECT_EQ(world.store.GetInt("car9somethingNew"), 0);
}

TEST_F(CarControlTest, EngineAndBrakeLevelsMultiplyTheStockValues) {
    const struct {
        int level;
        float torque, maxSpeed, brakeTorque;
        bool nitrous, turbo;
    } cases[] = {
        {0, 100, 120, 1500, false, false}, {1, 110, 132, 1650, false, false},
        {2, 120, 144, 1800, false, false}, {3, 140, 168, 2100, true, false},
        {4, 170, 204, 2550, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        CarControl& car = Make(SceneNames::garage, {{"engineTuningIndex", c.level},
                                                    {"brakesTuningIndex", c.level},
                                                    {"controlTuningIndex", c.level}});
        VehicleController& controller = Controller(car);
        EXPECT_FLOAT_EQ(controller.engineTorque, c.torque);
        EXPECT_FLOAT_EQ(controller.maxspeed, c.maxSpeed);
        EXPECT_FLOAT_EQ(controller.brakeTorque, c.brakeTorque);
        EXPECT_EQ(controller.useNOS, c.nitrous);
        EXPECT_EQ(controller.useTurbo, c.turbo);
        // The handling level is only bought and shown.
        EXPECT_FLOAT_EQ(controller.steerAngle, VehicleController().steerAngle);
    }
}

TEST_F(CarControlTest, BumpersAndBodyPartsAddHitPoints) {
    const struct {
        int front, rear, hood, trunk, left, right;
        float hitPoints;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 100},  {9, 0, 0, 0, 0, 0, 110}, {10, 0, 0, 0, 0, 0, 115},
        {12, 3, 0, 0, 0, 0, 125}, {0, 1, 1, 0, 0, 1, 120}, {18, 18, 1, 1, 1, 1, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << " rear " << c.rear);
        CarControl& car = Make(SceneNames::garage, {{"frontBumperIndex", c.front},
                                                    {"rearBumperIndex", c.rear},
                                                    {"hoodIndex", c.hood},
                                                    {"trunkIndex", c.trunk},
                                                    {"LDoorIndex", c.left},
                                                    {"RDoorIndex", c.right}});
        EXPECT_FLOAT_EQ(car.hitPoints, c.hitPoints);
    }
}

TEST_F(CarControlTest, AFullyTunedCarHasTheTopValuesAndKeepsThemWhenAppliedAgain) {
    std::map<std::string, int> top = {
        {"engineTuningIndex", 4}, {"brakesTuningIndex", 4}, {"controlTuningIndex", 4},
        {"frontBumperIndex", 18}, {"rearBumperIndex", 10},  {"hoodIndex", 1},
        {"trunkIndex", 1},        {"LDoorIndex", 1},        {"RDoorIndex", 1}};
    CarControl& car = Make(SceneNames::garage, top);
    // The second round repeats the checks after another ApplyTuning. Factors must start from the
    // stock values: applied to the tuned ones, 170 would grow to 289.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FLOAT_EQ(Controller(car).engineTorque, 170.0f);
        EXPECT_FLOAT_EQ(Controller(car).maxspeed, 204.0f);
        EXPECT_FLOAT_EQ(Controller(car).brakeTorque, 2550.0f);
        EXPECT_FLOAT_EQ(car.hitPoints, 150.0f);
        car.ApplyTuning();
    }
}

TEST_F(CarControlTest, AComputerCarDrawnAtALowerLevelKeepsNitrousAndTurbo) {
    // Stored at the top level, so nitrous and turbo are already on when the lower level is
    // applied.
    CarControl& car = Make(cartest::kRaceScene, {{"engineTuningIndex", 4}});
    ASSERT_TRUE(Controller(car).useTurbo);
    car.engineTuningIndex = 1;  // what SetRandomTuning may draw
    car.ApplyTuning();
    // Both switches are only ever turned on by a level, while the figures are worked out anew and
    // do go down to level 1.
    EXPECT_TRUE(Controller(car).useNOS);
    EXPECT_TRUE(Controller(car).useTurbo);
    EXPECT_FLOAT_EQ(Controller(car).engineTorque, 110.0f);
    EXPECT_FLOAT_EQ(Controller(car).maxspeed, 132.0f);
}

TEST_F(CarControlTest, ChoosingAnOptionShowsExactlyThatVariant) {
    CarControl& car = Make();
    // Passes from one variant to another and back to 0, so each step also shows that the previous
    // one was hidden.
    for (int wheel : {7, 14, 0}) {
        car.SetupWheels(wheel);
        const std::string n = std::to_string(wheel);
        EXPECT_EQ(ShownWheels(car),
                  (std::vector<std::string>{"fl" + n, "fr" + n, "rl" + n, "rr" + n}));
    }
    // The first and last variants, both sides of the plain and armoured border, and finally none.
    for (int bumper : {1, 9, 10, 18, 0}) {
        car.SetupFrontBumper(bumper);
        car.SetupRearBumper(bumper);
        const std::vector<std::string> front = ShownChildren(car.frontBumpers->transform());
        const std::vector<std::string> rear = ShownChildren(car.rearBumpers->transform());
        if (bumper == 0) {
            EXPECT_TRUE(front.empty());
            EXPECT_TRUE(rear.empty());
        } else {
            EXPECT_EQ(front, std::vector<std::string>{"bf" + std::to_string(bumper)});
            EXPECT_EQ(rear, std::vector<std::string>{"br" + std::to_string(bumper)});
        }
    }
    // Neither is the skin the car starts with, so each call has to change the picture.
    for (int skin : {2, 1}) {
        car.SetTexture(skin);
        EXPECT_EQ(SkinShown(car), car.bodyTextures[static_cast<size_t>(skin)]);
        // Materials without "skin" in their names keep their pictures.
        EXPECT_EQ(car.bodyMeshes[0]->sharedMaterials[1]->mainTexture, "chromePicture");
    }
}

TEST_F(CarControlTest, SetBumpersShowsTheHeldBumpersAndAssemblyShowsNone) {
    CarControl& car = Make(SceneNames::garage, {{"frontBumperIndex", 4}, {"rearBumperIndex", 11}});
    // The indices are already held at this point; only showing them waits for SetBumpers.
    EXPECT_TRUE(ShownChildren(car.frontBumpers->transform()).empty());
    car.SetBumpers();
    EXPECT_EQ(ShownChildren(car.frontBumpers->transform()), std::vector<std::string>{"bf4"});
    EXPECT_EQ(ShownChildren(car.rearBumpers->transform()), std::vector<std::string>{"br11"});
}

TEST_F(CarControlTest, BodyPartsAreShownWhetherOrNotTheyWereBought) {
    for (int owned : {0, 1}) {
        CarControl& car = Make(SceneNames::garage, {{"hoodIndex", owned},
                                                    {"trunkIndex", owned},
                                                    {"LDoorIndex", owned},
                                                    {"RDoorIndex", owned}});
        // Hidden by hand, so that being visible again must be the work of the assembly and not of
        // the template.
        car.hood->SetActive(false);
        car.LDoor->SetActive(false);
        car.AssembleFromStore();
        for (GameObject* part :
             {car.hood.get(), car.trunk.get(), car.LDoor.get(), car.RDoor.get()}) {
            EXPECT_TRUE(part->activeSelf()) << part->name() << " owned " << owned;
        }
        // Owning the four panels adds 4 * 5 points, which is the only difference between the two
        // rounds.
        EXPECT_FLOAT_EQ(car.hitPoints, owned ? 120.0f : 100.0f);
    }
}

TEST_F(CarControlTest, OnlyASinglePlayerRaceTakesPartsAndBumpersOutOfTheCar) {
    const struct {
        const char* scene;
        bool online;
        bool detached;
        Interpolation panels, bumper;
    } cases[] = {
        {cartest::kRaceScene, false, true, Interpolation::Interpolate, Interpolation::Interpolate},
        {cartest::kRaceScene, true, false, Interpolation::None, Interpolation::None},
        {SceneNames::garage, false, false, Interpolation::Interpolate, Interpolation::Interpolate},
        // In the garage only the panels change for an online game.
        {SceneNames::garage, true, false, Interpolation::None, Interpolation::Interpolate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.online ? " online" : " offline"));
        // Has to be stored before the car is made, as the panels are dealt with during assembly.
        world.store.SetInt(PrefKeys::isMultiplayer, c.online ? 1 : 0);
        CarControl& car = Make(c.scene, {{"frontBumperIndex", 2}, {"rearBumperIndex", 13}});
        // Found before SetBumpers, which may take the bumper out of the holder; searching there
        // afterwards would come up empty.
        GameObject* front = &car.frontBumpers->transform().Find("bf2")->gameObject();
        const Vector3 frontAt = front->transform().position();
        car.SetBumpers();
        // Changing the parent must keep the place in the world, or the bumper would jump when the
        // race begins.
        EXPECT_LT(glm::distance(front->transform().position(), frontAt), 1e-5f);
        for (GameObject* part :
             {car.hood.get(), car.trunk.get(), car.LDoor.get(), car.RDoor.get(), front}) {
            // Having no parent at all is what counts as taken out.
            EXPECT_EQ(part->transform().parent() == nullptr, c.detached) << part->name();
            auto* body = part->GetComponent<Rigidbody>();
            EXPECT_EQ(body->interpolation(), part == front ? c.bumper : c.panels) << part->name();
            // A part taken out while the car is being made still takes part in the physics.
            EXPECT_TRUE(body->inWorld()) << part->name();
        }
    }
}

TEST_F(CarControlTest, SetTuningIndexStoresTheIndexAndRebuildsTheCar) {
    CarControl& car = Make();
    // Takes the suffix alone; the car puts its own name in front before storing.
    car.SetTuningIndex("engineTuningIndex", 2);
    EXPECT_EQ(world.store.GetInt("car9engineTuningIndex"), 2);
    EXPECT_FLOAT_EQ(Controller(car).engineTorque, 120.0f);
    car.SetTuningIndex("wheelIndex", 5);
    EXPECT_EQ(car.wheelIndex, 5);
    EXPECT_EQ(ShownWheels(car), (std::vector<std::string>{"fl5", "fr5", "rl5", "rr5"}));
    car.SetTuningIndex("hoodIndex", 1);
    // One panel, 100 + 5. The other parts bought before it add no hit points.
    EXPECT_FLOAT_EQ(car.hitPoints, 105.0f);
}

TEST_F(CarControlTest, SetTuningIndexRefusesAKeyThatIsNotAPerCarIndex) {
    // The suffix is joined to the car's name, so an unchecked one could write to any key starting
    // with car9.
    CarControl& car = Make();
    // "prefab" would be the ownership key of the car.
    car.SetTuningIndex("prefab", 1);
    EXPECT_FALSE(world.store.HasKey("car9prefab"));
    // The refusal is reported once and not passed over in silence.
    EXPECT_EQ(world.WarningsAbout("prefab"), 1);
}

TEST_F(CarControlTest, AStoredIndexWithNoVariantLogsOnceAndBuildsTheStockChoice) {
    const struct {
        const char* suffix;
        int value;
    } cases[] = {
        {"wheelIndex", 15},        {"wheelIndex", -1},        {"frontBumperIndex", 19},
        {"rearBumperIndex", -4},   {"bodyTextureIndex", 3},   {"engineTuningIndex", 5},
        {"brakesTuningIndex", -1}, {"controlTuningIndex", 9}, {"hoodIndex", 2},
        {"RDoorIndex", -1},
    };
    for (const auto& c : cases) {
        const std::string key = std::string(kCarName) + c.suffix;
        SCOPED_TRACE(key + " = " + std::to_string(c.value));
        world.store.SetInt(key, c.value);
        // Emptied for each case, so the counts below cover only the car made next.
        world.log.lines.clear();
        CarControl& car = Make();
        // One message has to name both the key and the car's object, so that the bad value can be
        // found from the log.
        EXPECT_EQ(world.WarningsAbout(key), 1);
        EXPECT_EQ(world.WarningsAbout("testcar"), 1);
        // Left as it was: the store is the player's, and another build may know the variant.
        EXPECT_EQ(world.store.GetInt(key), c.value);
        // Assembly leaves bumpers hidden, so without this call the empty lists below would say
        // nothing about the bad index.
        car.SetBumpers();
        EXPECT_EQ(ShownWheels(car), (std::vector<std::string>{"fl0", "fr0", "rl0", "rr0"}));
        EXPECT_EQ(SkinShown(car), "skinA");
        EXPECT_TRUE(ShownChildren(car.frontBumpers->transform()).empty());
        EXPECT_TRUE(ShownChildren(car.rearBumpers->transform()).empty());
        EXPECT_FLOAT_EQ(car.hitPoints, 100.0f);
        EXPECT_FLOAT_EQ(Controller(car).engineTorque, 100.0f);
        // Back to a valid value, or the next case would carry two bad indices and log twice.
        world.store.SetInt(key, 0);
    }
}

TEST_F(CarControlTest, ShowingAVariantTheCarDoesNotHaveShowsNothingAndSaysSo) {
    CarControl& car = Make();
    // Shows a valid set first, so that the empty result after the bad call proves the old wheels
    // were hidden.
    car.SetupWheels(3);
    car.SetupWheels(40);
    EXPECT_TRUE(ShownWheels(car).empty());
    car.SetupFrontBumper(25);
    EXPECT_TRUE(ShownChildren(car.frontBumpers->transform()).empty());
    car.SetTexture(1);
    car.SetTexture(7);
    // A skin differs from wheels and bumpers here: there is no picture to hide, so the last valid
    // one stays on.
    EXPECT_EQ(SkinShown(car), "skinB");
    // A single message for the whole set, although all four wheels lack the variant.
    EXPECT_EQ(world.WarningsAbout("40"), 1);
    EXPECT_EQ(world.WarningsAbout("bf25"), 1);
    EXPECT_EQ(world.WarningsAbout("skin 7"), 1);
}

TEST_F(CarControlTest, SkylinkSetPartsShowsTheHeldIndicesWithoutTheStore) {
    // Stands for another player's car online, whose choices come from outside and must not touch
    // the local store.
    world.store.SetInt(PrefKeys::isMultiplayer, 1);
    CarControl& car = Make(cartest::kRaceScene);
    // Taken after the spawn, which has itself written the missing keys.
    const std::vector<std::string> keys = world.store.Keys();
    // Set directly on the component, past the store, to tell held values from stored ones.
    car.wheelIndex = 6;
    car.frontBumperIndex = 3;
    car.rearBumperIndex = 17;
    car.bodyTextureIndex = 2;
    car.engineTuningIndex = 4;  // not applied: the owner's hit points come in the car's stream
    car.SkylinkSetParts();
    EXPECT_EQ(world.store.Keys(), keys);
    // The keys alone could match while a value was overwritten, so one is looked at as well.
    EXPECT_EQ(world.store.GetInt("car9wheelIndex"), 0);
    EXPECT_EQ(ShownWheels(car), (std::vector<std::string>{"fl6", "fr6", "rl6", "rr6"}));
    EXPECT_EQ(ShownChildren(car.frontBumpers->transform()), std::vector<std::string>{"bf3"});
    EXPECT_EQ(ShownChildren(car.rearBumpers->transform()), std::vector<std::string>{"br17"});
    EXPECT_EQ(SkinShown(car), "skinC");
    // Still the stock figure although level 4 is held: this call changes the look only.
    EXPECT_FLOAT_EQ(Controller(car).engineTorque, 100.0f);
}

TEST_F(CarControlTest, RandomTuningStaysInTheComputerCarsRangesAndStoresNothing) {
    CarControl& car = Make();
    const std::vector<std::string> keys = world.store.Keys();
    std::map<std::string, int> highest;
    // The draws are random, so the top of each range is only seen by trying often. If the 17
    // bumper values are equally likely, missing the highest 300 times in a row is practically
    // impossible.
    for (int draw = 0; draw < 300; ++draw) {
        car.SetRandomTuning();
        highest["front"] = std::max(highest["front"], car.frontBumperIndex);
        highest["rear"] = std::max(highest["rear"], car.rearBumperIndex);
        highest["wheel"] = std::max(highest["wheel"], car.wheelIndex);
        highest["skin"] = std::max(highest["skin"], car.bodyTextureIndex);
        highest["engine"] = std::max(highest["engine"], car.engineTuningIndex);
        // Reaches 2 only if hood and right door are both drawn as 1 in the same round, so it also
        // shows that they can be owned together.
        highest["part"] = std::max(highest["part"], car.hoodIndex + car.RDoorIndex);
        // One wheel on each of the four nodes: more would mean that an earlier draw was not
        // hidden, fewer that a variant does not exist.
        EXPECT_EQ(ShownWheels(car).size(), 4u);
        // None is allowed too, as the draw may give 0.
        EXPECT_LE(ShownChildren(car.frontBumpers->transform()).size(), 1u);
        EXPECT_GE(car.frontBumperIndex, 0);
        EXPECT_GE(car.wheelIndex, 0);
    }
    // Never bumpers 17 and 18, wheel 14 or the last skin; every level up to 4.
    EXPECT_EQ(highest["front"], 16);
    EXPECT_EQ(highest["rear"], 16);
    EXPECT_EQ(highest["wheel"], 13);
    EXPECT_EQ(highest["skin"], 1);
    EXPECT_EQ(highest["engine"], 4);
    EXPECT_EQ(highest["part"], 2);
    EXPECT_EQ(world.store.Keys(), keys);
    // Unchanged keys do not exclude changed values, so every stored index is checked for still
    // being 0.
    for (const char* suffix : kSuffixes) {
        EXPECT_EQ(world.store.GetInt(std::string(kCarName) + suffix), 0) << suffix;
    }
}

TEST_F(CarControlTest, ARaceCarFindsTheRaceObjectsAndTheGarageCarTheSpecsPanel) {
    world.Enter(cartest::kRaceScene);
    // The car looks these up by object name while it is made, so they must be there before it is
    // spawned.
    GameObject* raceObject = world.engine.CreateObject("RaceController");
    auto* race = raceObject->AddComponent<TestRaceController>();
    GameObject* sceneObject = world.engine.CreateObject("mainSceneScript");
    auto* scene = sceneObject->AddComponent<TestRaceScene>();
    CarControl& racer = *world.Spawn("testcar")->GetComponent<CarControl>();
    EXPECT_EQ(racer.raceController.get(), race);
    EXPECT_EQ(racer.mainSceneObject.get(), sceneObject);
    EXPECT_EQ(racer.mainScene.get(), scene);

    // In the garage the race controller is not looked for, even where one exists.
    world.Enter(SceneNames::garage);
    world.engine.CreateObject("RaceController")->AddComponent<TestRaceController>();
    // Also needed before the spawn, because the car reports to the panel as part of its assembly.
    GameObject* specsObject = world.engine.CreateObject("CarSpecs");
    auto* specs = specsObject->AddComponent<TestSpecs>();
    // Level 2 gives 100 * 1.2 = 120 torque and the hood 5 more hit points, figures a car reported
    // too early would not show.
    world.store.SetInt("car9engineTuningIndex", 2);
    world.store.SetInt("car9hoodIndex", 1);
    CarControl& shown = *world.Spawn("testcar")->GetComponent<CarControl>();
    EXPECT_FALSE(shown.raceController);
    EXPECT_FALSE(shown.mainSceneObject);
    EXPECT_EQ(specs->shownCar, &shown.gameObject());
    // The panel sees the tuned values.
    EXPECT_FLOAT_EQ(specs->shownTorque, 120.0f);
    EXPECT_FLOAT_EQ(specs->shownHitPoints, 105.0f);
}

TEST_F(CarControlTest, TheFirstFrameFindsTheFireAndSmokeNodes) {
    CarControl& car = Make();
    // Not yet set after the spawn: the search is left to the first frame, so code running earlier
    // must expect an empty reference.
    EXPECT_FALSE(car.fire);
    world.engine.Frame(0.02f);
    ASSERT_TRUE(car.fire);
    ASSERT_TRUE(car.smoke);
    EXPECT_EQ(car.fire->gameObject().name(), "fire");
    EXPECT_EQ(car.smoke->gameObject().name(), "Smoke");
}

TEST_F(CarControlTest, AComputerCarChasesAnotherCarOfTheRaceNeverItself) {
    world.Enter(cartest::kRaceScene);
    auto* race = world.engine.CreateObject("RaceController")->AddComponent<TestRaceController>();
    GameObject* player = world.Spawn("testcar");
    GameObject* bot = world.Spawn("testcar");
    // Added after the car was made, so SetTarget has to find the driver when it is called.
    auto* driver = bot->AddComponent<AiDriver>();
    CarControl& car = *bot->GetComponent<CarControl>();

    // A draw of itself sends it after the first car.
    race->sceneCars = {player, bot};
    // Repeated because the choice is random. With two cars, a draw of the player and a draw of
    // itself must both end at the player.
    for (int round = 0; round < 20; ++round) {
        // Cleared each time, so a target left from the round before cannot pass for a new one.
        driver->target = nullptr;
        car.SetTarget();
        EXPECT_EQ(driver->target.get(), &player->transform());
    }
    // With itself first and alone there is no one to chase.
    race->sceneCars = {bot};
    driver->target = nullptr;
    car.SetTarget();
    EXPECT_EQ(driver->target.get(), nullptr);
    // With no cars there is no valid index, and the list must not be read at all.
    race->sceneCars.clear();
    car.SetTarget();
    EXPECT_EQ(driver->target.get(), nullptr);

    // The player's car and online cars pick no target.
    race->sceneCars = {player, bot};
    // Each round meets just one of the two conditions: first the player's car offline, then a car
    // that is not human but online. Either has to be enough to leave the target empty.
    for (bool human : {true, false}) {
        car.human = human;
        car.isMultiplayer = !human;
        car.SetTarget();
        EXPECT_EQ(driver->target.get(), nullptr);
    }
}
