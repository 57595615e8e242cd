#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/vehicle/TransformRef.h"
#include "engine/vehicle/VehicleController.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarTemplates.h"
#include "game/foundation/CarModels.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/SceneFlow.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"
#include "game/vehicle/GlassShatter.h"
#include "tests/support/TempDir.h"

namespace cartest {

// The game's car shapes, from its assets.
inline CarShapes::Library LoadCarShapes() {
    return CarShapes::Library::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/" +
                                            CarShapes::Library::kFileName);
}

// Scenes a car can be made in: the garage, the lobby and a race track.
inline const char* const kRaceScene = "track1";

// An engine with a fresh store, the car models and templates of the game, and empty scenes of
// the names a car looks at when it assembles itself.
struct CarWorld {
    testsupport::TempDir dir{"rustwing-cars"};
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    engine::Engine engine{1};
    engine::SpriteLibrary sprites;
    CarModels models = CarModels::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/cars.json");
    CarShapes::Library shapes = LoadCarShapes();
    engine::MemoryLogSink log;

    CarWorld() {
        engine::Log::SetStderrEnabled(false);
        engine.Provide<engine::PreferenceStore>(&store);
        engine.Provide<engine::SpriteLibrary>(&sprites);
        engine.Provide<CarModels>(&models);
        engine.Provide<CarShapes::Library>(&shapes);
        RegisterCarTemplates(engine);
        for (const char* scene : {SceneNames::garage, SceneNames::multiplayer, kRaceScene}) {
            engine.scenes().Register(scene, [](engine::SceneBuild&) {});
        }
    }
    ~CarWorld() { engine::Log::SetStderrEnabled(true); }

    void Enter(const std::string& scene) {
        engine.scenes().LoadScene(scene);
        engine.Frame(0.02f);
    }

    engine::GameObject* Spawn(const std::string& templateName,
                              const engine::Vector3& at = engine::Vector3(0.0f)) {
        return engine.Instantiate(templateName, at, engine::IdentityRotation());
    }

    // Lines logged as warnings that mention the text.
    int WarningsAbout(const std::string& text) const {
        int count = 0;
        for (const engine::LogLine& line : log.lines) {
            if (line.level == engine::LogLevel::Warning &&
                line.text.find(text) != std::string::npos) {
                ++count;
            }
        }
        return count;
    }
};

// The children of a node that are shown, by name.
inline std::vector<std::string> ShownChildren(const engine::Transform& node) {
    std::vector<std::string> shown;
    for (const engine::Transform* child : node.children()) {
        if (child->gameObject().activeSelf()) shown.push_back(child->gameObject().name());
    }
    return shown;
}

// The race controller of a test track: its cars and checkpoints, and what the cars told it.
class RecordingRaceController : public RaceControllerLink {
  public:
    std::vector<engine::Ref<engine::GameObject>> sceneCars;
    std::vector<engine::TransformRef> checkpoints;
    std::vector<engine::GameObject*> deaths;  // OnCarDeath, in order
    std::vector<int> finishes;                // RaceOver places, in order

    int RaceCarCount() const override { return static_cast<int>(sceneCars.size()); }
    engine::GameObject* RaceCar(int index) const override {
        return sceneCars[static_cast<size_t>(index)].get();
    }
    const std::vector<engine::TransformRef>& Checkpoints() const override { return checkpoints; }
    void OnCarDeath(engine::GameObject& car) override { deaths.push_back(&car); }
    void RaceOver(int place) override { finishes.push_back(place); }
    void AddRaceCar(engine::GameObject& car) override { sceneCars.emplace_back(&car); }
};

// The race scene controller of a test track: its mode flags and catalogue.
class TestTrackScene : public RaceSceneLink {
  public:
    bool derby = false;
    bool battleRoyal = false;
    const GameConstants* catalogue = nullptr;
    bool IsDerbyTrack() const override { return derby; }
    bool IsBattleRoyalTrack() const override { return battleRoyal; }
    const GameConstants* Catalogue() const override { return catalogue; }
};

// Effect templates of the test catalogue: empty objects that carry their names.
inline const char* const kTestSmoke = "testSmoke";
inline const char* const kTestFire = "testFire";
inline const char* const kTestExplosions[] = {"testBoom1", "testBoom2"};

// A catalogue with the test effects and two tracks: 0 a lap race, 1 a battle royal arena.
inline GameConstants TestCatalogue() {
    GameConstants catalogue;
    catalogue.smoke = kTestSmoke;
    catalogue.fire = kTestFire;
    catalogue.Explosion = {kTestExplosions[0], kTestExplosions[1]};
    track lapRace;
    lapRace.isDerby = false;
    track arena;
    arena.isBattleRoyal = true;
    catalogue.tracks = {lapRace, arena};
    return catalogue;
}

inline void RegisterTestEffects(engine::Engine& engine) {
    std::vector<std::string> names = {kTestSmoke, kTestFire};
    for (const char* name : kTestExplosions) names.push_back(name);
    for (const std::string& name : names) {
        engine.templates().Register(name,
                                    [name](engine::Engine& e) { return e.CreateObject(name); });
    }
}

// A small car for contact tests: a 1.8 × 1.2 × 4 box (nose at z = +2, tail at z = -2) on a
// body of 1000 kg that floats (no gravity, drag, downforce or self-righting), four wheels, a
// glass pane that shatters, and the "fire" and "Smoke" nodes. It uses the store keys of car9.
inline engine::GameObject* BuildBoxCar(engine::Engine& e) {
    engine::GameObject* root = e.CreateObject("boxcar");
    root->SetTag("Player");
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->SetMass(1000.0f);
    body->SetUseGravity(false);
    auto* box = root->AddComponent<engine::BoxCollider>();
    box->SetSize({1.8f, 1.2f, 4.0f});
    box->SetCenter({0.0f, 0.6f, 0.0f});
    auto* controller = root->AddComponent<engine::VehicleController>();
    controller->downforce = 0.0f;
    controller->airDrag = 0.0f;
    controller->recoveryEnabled = false;
    auto* car = root->AddComponent<CarControl>();
    car->carName = "car9";

    const char* corners[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel",
                              "RearRightWheel"};
    engine::Transform* nodes[4];
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* node = e.CreateObject(corners[i], &root->transform());
        node->transform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0.35f, i < 2 ? 1.3f : -1.3f});
        nodes[i] = &node->transform();
    }
    controller->FrontLeftWheel = nodes[0];
    controller->FrontRightWheel = nodes[1];
    controller->RearLeftWheel = nodes[2];
    controller->RearRightWheel = nodes[3];

    engine::GameObject* glass = e.CreateObject("WindshieldGlass", &root->transform());
    glass->transform().SetLocalPosition({0.0f, 1.1f, 0.8f});
    glass->AddComponent<GlassShatter>();
    car->shatteredParts.emplace_back(glass);
    e.CreateObject("fire", &root->transform())->transform().SetLocalPosition({0, 0.8f, 1.5f});
    e.CreateObject("Smoke", &root->transform())->transform().SetLocalPosition({0, 0.9f, 1.5f});
    return root;
}

// A track scene with its race controller and race scene controller, made before the cars so
// that they find them when they assemble.
struct TestTrack {
    GameConstants catalogue = TestCatalogue();
    RecordingRaceController* race = nullptr;
    TestTrackScene* scene = nullptr;

    void Build(CarWorld& world, bool derby = false) {
        world.Enter(kRaceScene);
        RegisterTestEffects(world.engine);
        world.engine.templates().Register("boxcar", BuildBoxCar);
        race = world.engine.CreateObject("RaceController")->AddComponent<RecordingRaceController>();
        scene = world.engine.CreateObject("mainSceneScript")->AddComponent<TestTrackScene>();
        scene->derby = derby;
        scene->catalogue = &catalogue;
    }
};

// Children of a node with that name.
inline int ChildrenNamed(const engine::Transform& node, const std::string& name) {
    int count = 0;
    for (const engine::Transform* child : node.children()) {
        if (child->gameObject().name() == name) ++count;
    }
    return count;
}

// Objects of the active scene at its top level with that name, not yet being removed.
inline int RootsNamed(CarWorld& world, const std::string& name) {
    int count = 0;
    for (const engine::GameObject* root : world.engine.scenes().activeScene().roots()) {
        if (root->name() == name && !root->destroyRequested()) ++count;
    }
    return count;
}

// Runs frames of 0.02 s for that much game time.
inline void Run(CarWorld& world, float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / 0.02f + 0.5f); ++frame) {
        world.engine.Frame(0.02f);
    }
}

}  // namespace cartest
