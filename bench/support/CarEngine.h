#pragma once

// An engine that can make cars: the preference store in a folder of its own, sprites, the car
// values and shapes from assets/, the car templates, and an empty scene of the given name
// loaded and stepped once.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarTemplates.h"
#include "game/foundation/CarModels.h"
#include "tests/support/TempDir.h"

namespace benchsupport {

struct CarEngine {
    testsupport::TempDir dir;
    engine::PreferenceStore store{dir.path() / "prefs.sqlite3"};
    engine::SpriteLibrary sprites;
    CarModels models = CarModels::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/cars.json");
    CarShapes::Library shapes = CarShapes::Library::LoadFromFile(
        std::string(RUSTWING_ASSET_DIR) + "/" + CarShapes::Library::kFileName);
    engine::Engine engine{1};

    CarEngine(const char* dirName, const char* scene) : dir{dirName} {
        engine::Log::SetStderrEnabled(false);
        engine.Provide<engine::PreferenceStore>(&store);
        engine.Provide<engine::SpriteLibrary>(&sprites);
        engine.Provide<CarModels>(&models);
        engine.Provide<CarShapes::Library>(&shapes);
        RegisterCarTemplates(engine);
        engine.scenes().Register(scene, [](engine::SceneBuild&) {});
        engine.scenes().LoadScene(scene);
        engine.Frame(0.02f);
    }
};

}  // namespace benchsupport
