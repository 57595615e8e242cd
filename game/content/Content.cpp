/*
 * Fills the engine's registries at start-up: fixed scenes first, then object templates, track
 * scenes and drawn pictures. Scenes are registered as builder functions, not built here. The track
 * scenes and pictures depend on services that may be absent, and each such step is skipped without
 * its service.
 */
#include "game/content/Content.h"

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "game/content/EffectTemplates.h"
#include "game/content/Icons.h"
#include "game/content/Scenes.h"
#include "game/content/cars/CarPictures.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarTemplates.h"
#include "game/content/garage/TrackPictures.h"
#include "game/content/lobby/LobbyParts.h"
#include "game/foundation/GameConstants.h"
#include "game/foundation/SceneFlow.h"

void RegisterGameContent(engine::Engine& engine) {
    engine.scenes().Register(SceneNames::boot, BuildBootScene);
    engine.scenes().Register(SceneNames::garage, BuildGarageScene);
    engine.scenes().Register(SceneNames::multiplayer, BuildLobbyScene);
    LobbyParts::RegisterRowTemplates(engine);
    RegisterCarTemplates(engine);
    RegisterEffectTemplates(engine);
    if (auto* catalogue = engine.Get<GameConstants>()) {
        RegisterTrackScenes(engine, static_cast<int>(catalogue->tracks.size()));
    }
    if (auto* sprites = engine.Get<engine::SpriteLibrary>()) {
        DrawGameIcons(*sprites);
        if (auto* catalogue = engine.Get<GameConstants>()) {
            TrackPictures::DrawAll(*sprites, *catalogue);
            // Car pictures need the sprite library, the catalogue and the car shapes together;
            // without the shapes, the icons and track pictures are still drawn.
            if (auto* shapes = engine.Get<CarShapes::Library>()) {
                CarPictures::DrawAll(*sprites, *catalogue, *shapes);
            }
        }
    }
}
