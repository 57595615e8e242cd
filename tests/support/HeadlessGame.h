#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/content/GameSetup.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// The catalogue, car values, car shapes and prices from the game's assets, and no sound: what
// every game run by a test or a bench stands on.
inline void LoadGameServices(GameServices& services) {
    const std::string assets = RUSTWING_ASSET_DIR;
    services.catalogue = GameConstants::LoadFromFile(assets + "/catalogue.json");
    services.carModels = CarModels::LoadFromFile(assets + "/" + CarModels::kFileName);
    services.carShapes =
        CarShapes::Library::LoadFromFile(assets + "/" + CarShapes::Library::kFileName);
    services.prices = GamePrices::LoadFromFile(assets + "/" + GamePrices::kFileName);
    services.audioOutput = engine::AudioOutput::Silent;
}

// The whole game on a fresh store in a folder of its own, silent and without a window: every
// scene and template installed, the catalogue and car values read from the game's assets.
// Members in the order they are made and, backwards, destroyed.
struct HeadlessGame {
    HeadlessGame(const std::string& folderPrefix, uint64_t seed)
        : dir(folderPrefix), store(dir.path() / "prefs.sqlite3"), engine(seed) {
        engine::Log::SetStderrEnabled(false);
        LoadGameServices(services);
        InstallGame(engine, store, services);
    }
    ~HeadlessGame() { engine::Log::SetStderrEnabled(true); }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // The component T of the scene object called name, or nullptr.
    template <class T>
    T* Named(const char* name) {
        engine::GameObject* object = engine.Find(name);
        return object ? object->template GetComponent<T>() : nullptr;
    }

    TempDir dir;
    engine::PreferenceStore store;
    GameServices services;
    engine::Engine engine;
};

}  // namespace testsupport
