#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/cars/CarTemplates.h"
#include "game/foundation/CarModels.h"
#include "game/foundation/SceneFlow.h"
#include "tests/support/TempDir.h"

namespace cartest {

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
    engine::MemoryLogSink log;

    CarWorld() {
        engine::Log::SetStderrEnabled(false);
        engine.Provide<engine::PreferenceStore>(&store);
        engine.Provide<engine::SpriteLibrary>(&sprites);
        engine.Provide<CarModels>(&models);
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

}  // namespace cartest
