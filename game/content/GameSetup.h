#pragma once

#include <memory>

#include "engine/audio/AudioLibrary.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/OpenUrl.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/foundation/CarModels.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/GamePrices.h"

namespace engine {
class Engine;
class PreferenceStore;
}  // namespace engine

// What lives for the whole run beside the engine: the one catalogue, the pictures and sounds
// made in code, and the graphics settings.
struct GameServices {
    GameConstants catalogue;
    // Per-model car values (assets/cars.json) and body shapes (assets/carshapes.json).
    CarModels carModels;
    CarShapes::Library carShapes;
    // Tuning prices and place bonuses (assets/prices.json).
    GamePrices prices;
    engine::SpriteLibrary sprites;
    engine::AudioLibrary sounds;
    // Headless runs make no sound.
    engine::AudioOutput audioOutput = engine::AudioOutput::Automatic;
    engine::QualitySettings quality;
    engine::RenderSettings renderSettings;
    // Web links; the app gives it the platform's handler where there is one.
    engine::OpenUrl openUrl;
    // The cars' control scheme and particle switch; made by InstallGame, which has the engine.
    std::unique_ptr<engine::VehicleSettings> vehicleSettings;
};

// Makes an engine ready to run the game: the input and UI systems, the game-wide services and
// every scene and template. The store and the services must outlive the engine's use of them.
void InstallGame(engine::Engine& engine, engine::PreferenceStore& store, GameServices& services);
