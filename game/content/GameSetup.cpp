#include "game/content/GameSetup.h"

#include "engine/ads/Ads.h"
#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "engine/input/DrivingControls.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/content/Content.h"
#include "game/content/GameSounds.h"
#include "game/content/ProgressNoticePanel.h"
#include "game/foundation/GameConstants.h"

void InstallGame(engine::Engine& engine, engine::PreferenceStore& store, GameServices& services) {
    // Input first: the UI and the driving controls read what it gathered this frame.
    engine.AddSystem<engine::Input>();
    engine.AddSystem<engine::UiEventSystem>(engine);
    engine.AddSystem<engine::DrivingControls>(engine);
    engine.AddSystem<engine::AudioSystem>(engine, services.audioOutput);
    // The advertising service and the mediation package, with the test advertisements they show.
    engine::InstallAds(engine);
    engine.Provide<engine::PreferenceStore>(&store);
    engine.Provide<GameConstants>(&services.catalogue);
    engine.Provide<CarModels>(&services.carModels);
    engine.Provide<CarShapes::Library>(&services.carShapes);
    engine.Provide<GamePrices>(&services.prices);
    engine.Provide<engine::SpriteLibrary>(&services.sprites);
    GameSounds::Define(services.sounds);
    engine.Provide<engine::AudioLibrary>(&services.sounds);
    engine.Provide<engine::QualitySettings>(&services.quality);
    engine.Provide<engine::RenderSettings>(&services.renderSettings);
    engine.Provide<engine::OpenUrl>(&services.openUrl);
    // The cars' shared settings start from the driving controls' scheme.
    services.vehicleSettings = std::make_unique<engine::VehicleSettings>(engine);
    engine.Provide<engine::VehicleSettings>(services.vehicleSettings.get());
    RegisterGameContent(engine);
    // What happens to the saved progress is told over every scene, from the first.
    BuildProgressNotice(engine);
}
